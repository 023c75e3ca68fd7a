# IBM Z, 64-bit and big-endian: cmake --preset s390x
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(COMPOUND_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
