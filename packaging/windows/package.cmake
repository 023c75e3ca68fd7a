# The Windows program's resources, and a zip for Windows users.
#
# compound.exe carries a VERSIONINFO (the version, product and copyright that
# Explorer shows in its Properties) and an application manifest, compiled by
# the toolchain's resource compiler (mingw-w64's windres). They are an object
# library of their own, so that the C++ compiler's options, which windres
# does not take, stay off them.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE COMPOUND_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(COMPOUND_MANIFEST ${PROJECT_BINARY_DIR}/compound.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/compound.manifest.in ${COMPOUND_MANIFEST} @ONLY)
if(MSVC)
  # MSVC's linker writes a manifest of its own, into which CMake merges the
  # .manifest files among a target's sources (not tried).
  set(COMPOUND_MANIFEST_RESOURCE "")
  target_sources(compound PRIVATE ${COMPOUND_MANIFEST})
else()
  set(COMPOUND_MANIFEST_RESOURCE "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${COMPOUND_MANIFEST}\"")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/compound.rc.in ${PROJECT_BINARY_DIR}/compound.rc @ONLY)
add_library(compound_resources OBJECT ${PROJECT_BINARY_DIR}/compound.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/compound.rc PROPERTIES OBJECT_DEPENDS ${COMPOUND_MANIFEST})
target_link_libraries(compound PRIVATE compound_resources)

# The zip, `cmake --build --preset windows --target windows_package` (make
# windows-package): build/windows/compound-<version>-windows-x86_64.zip, and
# SHA256SUMS beside it. In a folder named for the version: the program
# (stripped), README.txt, the manual page as plain text (compound.txt), the
# licence (LICENSE.txt), Windows text with CRLF line ends, and a SHA256SUMS of
# them (packaging/windows/make_zip.cmake). groff, which renders the manual,
# is needed only when the zip is made.
set(COMPOUND_ZIP_NAME compound-${PROJECT_VERSION}-windows-x86_64)
set(COMPOUND_ZIP ${PROJECT_BINARY_DIR}/${COMPOUND_ZIP_NAME}.zip)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${PROJECT_BINARY_DIR}/windows-README.txt @ONLY)
add_custom_command(OUTPUT ${COMPOUND_ZIP}
  COMMAND ${CMAKE_COMMAND}
          -DZIP=${COMPOUND_ZIP} -DFOLDER=${COMPOUND_ZIP_NAME} -DWORK=${PROJECT_BINARY_DIR}/windows-package
          -DPROGRAM=$<TARGET_FILE:compound> -DSTRIP=${CMAKE_STRIP}
          -DREADME=${PROJECT_BINARY_DIR}/windows-README.txt -DMANUAL=${PROJECT_BINARY_DIR}/compound.1
          -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DSOURCE_DATE_EPOCH=${COMPOUND_SOURCE_DATE_EPOCH}
          -P ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake
  DEPENDS compound ${PROJECT_BINARY_DIR}/compound.1 ${PROJECT_BINARY_DIR}/windows-README.txt
          ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake
          ${CMAKE_CURRENT_LIST_DIR}/../release_files.cmake
  COMMENT "Packing ${COMPOUND_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_package DEPENDS ${COMPOUND_ZIP})
