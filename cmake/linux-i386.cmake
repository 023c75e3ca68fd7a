# 32-bit x86 (i686): x87 floating point, as the compiler does by default
# there, and i386's own C and maths libraries: cmake --preset i386
set(CMAKE_SYSTEM_PROCESSOR i686)
set(COMPOUND_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
