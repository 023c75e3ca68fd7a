# 32-bit Arm with hardware floating point (ARMv7, VFPv3-D16, no FMA):
# cmake --preset armhf
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(COMPOUND_CROSS_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
