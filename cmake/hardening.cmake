# The hardening a distribution gives its programs, as one INTERFACE target,
# compound_hardening, for the program and its libraries. Every flag is tried
# on this compiler and linker first and left out where it is not taken, so
# that no compiler is refused for lacking one. Off for the sanitizer and
# fuzzing builds, which watch memory their own way.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

option(COMPOUND_HARDENING "Harden the program: stack protector, _FORTIFY_SOURCE, full RELRO, PIE" ON)

add_library(compound_hardening INTERFACE)

if(NOT COMPOUND_HARDENING OR COMPOUND_SANITIZE OR COMPOUND_FUZZ
   OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

# A flag counts only if it compiles and links without a single warning: a
# compiler that warns "not supported on this target" would otherwise stop the
# builds that treat warnings as errors.
function(compound_harden_with flag variable)
  set(CMAKE_REQUIRED_FLAGS "-Werror")
  check_cxx_compiler_flag(${flag} ${variable})
  if(${variable})
    target_compile_options(compound_hardening INTERFACE ${flag})
    target_link_options(compound_hardening INTERFACE ${flag})
  endif()
endfunction()

# Every function with an array or an address-taken local checks a canary
# before it returns: a stack overwrite ends the program instead of running on.
compound_harden_with(-fstack-protector-strong COMPOUND_HAVE_STACK_PROTECTOR)
# Stack growth probes each page, so that no allocation jumps over the guard
# page into other memory. Windows probes every new stack page itself, and
# mingw-w64's GCC 12 fails with an internal error on this flag.
if(NOT WIN32)
  compound_harden_with(-fstack-clash-protection COMPOUND_HAVE_STACK_CLASH)
endif()
# Indirect jumps may only land where the compiler marked (x86 IBT and shadow
# stack); elsewhere the compiler refuses the flag and it is left out.
compound_harden_with(-fcf-protection=full COMPOUND_HAVE_CF_PROTECTION)

# Buffer sizes known at compile time are checked at run time by the C
# library's _chk variants. It needs optimisation, so only the optimised
# configurations have it; and it is left alone where the compiler or the
# flags given already define it, as a redefinition would warn.
set(compound_fortify_set_by_flags FALSE)
foreach(flags IN ITEMS CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_RELWITHDEBINFO
                       CMAKE_CXX_FLAGS_MINSIZEREL)
  if(${flags} MATCHES "_FORTIFY_SOURCE")
    set(compound_fortify_set_by_flags TRUE)
  endif()
endforeach()
if(NOT compound_fortify_set_by_flags)
  # The test must call a checked function and link: a C library whose
  # headers know _FORTIFY_SOURCE but that lacks the checked functions fails
  # here, not in the build.
  set(CMAKE_REQUIRED_FLAGS "-O2 -Werror")
  set(CMAKE_REQUIRED_DEFINITIONS -D_FORTIFY_SOURCE=2)
  check_cxx_source_compiles([[
#include <cstring>
int main(int argc, char** argv)
{
    char copy[8];
    std::memcpy(copy, argv[0], static_cast<std::size_t>(argc));
    return copy[0];
}]] COMPOUND_HAVE_FORTIFY)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  check_cxx_source_compiles([[
#ifdef _FORTIFY_SOURCE
#error the compiler defines _FORTIFY_SOURCE when optimising
#endif
int main() { return 0; }]] COMPOUND_FORTIFY_NOT_PREDEFINED)
  unset(CMAKE_REQUIRED_FLAGS)
  if(COMPOUND_HAVE_FORTIFY AND COMPOUND_FORTIFY_NOT_PREDEFINED)
    target_compile_definitions(compound_hardening INTERFACE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
endif()

# Position-independent, so that the program loads at a random address.
check_pie_supported(LANGUAGES CXX OUTPUT_VARIABLE compound_pie_output)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set_property(TARGET compound_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
endif()

# Full RELRO: every symbol is bound at start-up and the tables that hold them
# are then made read-only. ELF only; other linkers would take these options
# as something else or warn about them.
if(NOT WIN32 AND NOT APPLE)
  check_linker_flag(CXX "LINKER:-z,relro" COMPOUND_HAVE_RELRO)
  check_linker_flag(CXX "LINKER:-z,now" COMPOUND_HAVE_BIND_NOW)
  if(COMPOUND_HAVE_RELRO AND COMPOUND_HAVE_BIND_NOW)
    target_link_options(compound_hardening INTERFACE "LINKER:-z,relro" "LINKER:-z,now")
  endif()
endif()
