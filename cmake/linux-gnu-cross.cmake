# Cross-building for another Linux with Debian's cross toolchain for it
# (g++-TRIPLE and libc6-dev-ARCH-cross), included by the toolchain file of
# each platform after it has set COMPOUND_CROSS_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR. The program links against that platform's own C
# and maths libraries, so that its answers are the ones that platform gives.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${COMPOUND_CROSS_TRIPLE}-g++)

# Libraries and headers come from the cross toolchain only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${COMPOUND_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
