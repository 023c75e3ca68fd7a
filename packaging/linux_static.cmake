# The Linux program for any distribution, `cmake --build build/static
# --target linux_static_package` (make linux-static):
# compound-<version>-<processor>-linux.tar.gz in COMPOUND_DIST_DIR (build/dist),
# holding the statically linked program (stripped), its manual page, the
# README and the licence, and a SHA256SUMS of them; SHA256SUMS beside it
# (packaging/make_linux_static.cmake).
set(COMPOUND_DIST_DIR ${PROJECT_BINARY_DIR} CACHE PATH "Where the static program's tarball is written")
set(COMPOUND_STATIC_NAME compound-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-linux)
set(COMPOUND_STATIC_TARBALL ${COMPOUND_DIST_DIR}/${COMPOUND_STATIC_NAME}.tar.gz)
add_custom_command(OUTPUT ${COMPOUND_STATIC_TARBALL}
  COMMAND ${CMAKE_COMMAND}
          -DTARBALL=${COMPOUND_STATIC_TARBALL} -DFOLDER=${COMPOUND_STATIC_NAME}
          -DWORK=${PROJECT_BINARY_DIR}/static-package -DPROGRAM=$<TARGET_FILE:compound>
          -DSTRIP=${CMAKE_STRIP} -DMANUAL=${PROJECT_BINARY_DIR}/compound.1
          -DREADME=${PROJECT_SOURCE_DIR}/README.md -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
          -DSOURCE_DATE_EPOCH=${COMPOUND_SOURCE_DATE_EPOCH}
          -P ${CMAKE_CURRENT_LIST_DIR}/make_linux_static.cmake
  DEPENDS compound ${PROJECT_BINARY_DIR}/compound.1 ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/make_linux_static.cmake
          ${CMAKE_CURRENT_LIST_DIR}/release_files.cmake
  COMMENT "Packing ${COMPOUND_STATIC_NAME}.tar.gz"
  VERBATIM)
add_custom_target(linux_static_package DEPENDS ${COMPOUND_STATIC_TARBALL})
