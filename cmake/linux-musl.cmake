# x86-64 Linux with musl, the C library of Alpine and of static programs,
# linked statically: cmake --preset musl
#
# Debian's musl-tools has musl's headers and libraries and a C compiler
# driver, musl-gcc, but no C++ library built for musl; and libstdc++'s
# headers are configured for glibc (they test its version macros). The
# program needs a C++ library's headers only, and nothing of it when it
# runs (compound_runtime in CMakeLists.txt), so it is compiled by clang for
# musl against libc++'s headers, which know musl, then linked by musl-gcc,
# a C driver: musl's start-up files and libc.a (maths included), the
# compiler's libgcc, and no C++ library at all, so that a call into one
# would fail the link instead of mixing glibc's code in.
#
# Of the hardening, two flags do nothing here: musl has no checked _chk
# functions for _FORTIFY_SOURCE, and a static link with -pie is a plain
# static one, at a fixed address.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-linux-musl)

set(COMPOUND_MUSL_INCLUDE /usr/include/x86_64-linux-musl)
execute_process(COMMAND clang++ -print-resource-dir OUTPUT_VARIABLE compound_clang_resources
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The C++ headers of the libc++ that belongs to this clang (llvm-N/include/c++/v1).
get_filename_component(compound_libcxx_include "${compound_clang_resources}/../../../include/c++/v1" ABSOLUTE)
# Only these headers, in this order, as musl-gcc orders its own: the C++
# library's, which reach the C library's with #include_next, then musl's,
# then the compiler's own (stddef.h and the intrinsics). _LIBCPP_HAS_MUSL_LIBC
# is libc++'s own setting for a build on musl.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem ${compound_libcxx_include} -isystem ${COMPOUND_MUSL_INCLUDE} \
-isystem ${compound_clang_resources}/include -D_LIBCPP_HAS_MUSL_LIBC")
# A static program, linked without the compile flags above, which are clang's.
set(CMAKE_CXX_LINK_EXECUTABLE "musl-gcc -static <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

