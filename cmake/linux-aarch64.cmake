# 64-bit Arm: cmake --preset aarch64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(COMPOUND_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
