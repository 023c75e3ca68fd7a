# COMPOUND_STATIC: the program linked with no shared library at all, the C
# library and its maths included, so that it runs on any Linux distribution
# (make linux-static). With glibc, whose static libraries are the same code
# as the shared ones the dynamic program uses, pow and log included, picked
# for the processor the same way: both give the same bits.
#
# Position-independent (static-pie) where the toolchain links it, so that it
# still loads at a random address; it then relocates itself at start-up, and
# packed relative relocations (DT_RELR) make that a third cheaper, where the
# C library's start-up code reads them. The rest of the hardening is
# compiled in as usual.
option(COMPOUND_STATIC "Link the program statically, C library included" OFF)
if(COMPOUND_STATIC)
  include(CheckLinkerFlag)
  include(CheckCXXSourceRuns)
  check_linker_flag(CXX -static-pie COMPOUND_HAVE_STATIC_PIE)
  if(COMPOUND_HAVE_STATIC_PIE AND CMAKE_CXX_LINK_PIE_SUPPORTED)
    # What CMake links a position-independent program with, in place of -pie.
    set(CMAKE_CXX_LINK_OPTIONS_PIE -fPIE -static-pie)
    if(NOT CMAKE_CROSSCOMPILING)
      # A static-pie program that still has the address of a global once it
      # has relocated itself.
      set(CMAKE_REQUIRED_FLAGS -fPIE)
      set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie "LINKER:-z,pack-relative-relocs")
      check_cxx_source_runs([[
static int value = 1;
static int* volatile address = &value;
int main() { return *address == 1 ? 0 : 1; }]] COMPOUND_HAVE_STATIC_RELR)
      unset(CMAKE_REQUIRED_FLAGS)
      unset(CMAKE_REQUIRED_LINK_OPTIONS)
      if(COMPOUND_HAVE_STATIC_RELR)
        list(APPEND COMPOUND_RUNTIME_LINK_OPTIONS "LINKER:-z,pack-relative-relocs")
      endif()
    endif()
  else()
    list(APPEND COMPOUND_RUNTIME_LINK_OPTIONS -static)
  endif()
endif()
