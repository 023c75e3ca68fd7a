# Builds that give the same bytes wherever, whenever and by whomever they are
# made, as reproducible-builds.org describes them: what the compiler and the
# linker write depends on the sources and the release's date alone
# (COMPOUND_SOURCE_DATE_EPOCH, cmake/release_date.cmake). The packing scripts
# do the same for the archives (packaging/release_files.cmake).
include(CheckCXXCompilerFlag)

# No build path in the debug information or in __FILE__: a source file is
# named from the top of the sources (src/main.cpp), the folder it was
# compiled in is ".", and gdb started at the top of the sources finds them.
# The build folder is mapped last, as it may lie inside the sources and the
# compiler tries the last mapping given first. C++ only: the resource
# compiler of Windows builds takes no such option.
check_cxx_compiler_flag(-ffile-prefix-map=old=new COMPOUND_HAVE_FILE_PREFIX_MAP)
if(COMPOUND_HAVE_FILE_PREFIX_MAP)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
                      "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
  # With link-time optimisation the code is compiled once more when linked,
  # in the folder of the link, which names itself in that part's debug
  # information unless mapped there too.
  if(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE OR CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL)
    add_link_options("$<$<LINK_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
                     "$<$<LINK_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
  endif()
endif()

# A Windows program carries the time it was linked in its header (and so in
# its checksum); mingw-w64's linker writes SOURCE_DATE_EPOCH there instead
# when it finds it in its environment.
if(MINGW)
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
               "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${COMPOUND_SOURCE_DATE_EPOCH}")
endif()
