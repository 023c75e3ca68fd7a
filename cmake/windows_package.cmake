# A zip for Windows users, `cmake --build --preset windows --target
# windows_package`: the program (stripped), its README, its manual page as
# plain ASCII text, and the licence, in a folder named for the version.
find_program(COMPOUND_GROFF groff REQUIRED)
set(COMPOUND_ZIP_NAME compound-${PROJECT_VERSION}-windows-x86_64)
set(COMPOUND_ZIP ${PROJECT_BINARY_DIR}/${COMPOUND_ZIP_NAME}.zip)
set(staging ${PROJECT_BINARY_DIR}/windows-package)
file(MAKE_DIRECTORY ${staging})
add_custom_command(OUTPUT ${COMPOUND_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}/${COMPOUND_ZIP_NAME} ${COMPOUND_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/${COMPOUND_ZIP_NAME}
  COMMAND ${CMAKE_STRIP} -o ${staging}/${COMPOUND_ZIP_NAME}/compound.exe $<TARGET_FILE:compound>
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${staging}/${COMPOUND_ZIP_NAME}
  # Plain ASCII, without the terminal's bold and underline, so that it reads
  # the same in any code page.
  COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
          ${COMPOUND_GROFF} -man -Tascii -P-cbou ${PROJECT_BINARY_DIR}/compound.1
          > ${staging}/${COMPOUND_ZIP_NAME}/compound.txt
  COMMAND ${CMAKE_COMMAND} -E tar cf ${COMPOUND_ZIP} --format=zip ${COMPOUND_ZIP_NAME}
  WORKING_DIRECTORY ${staging}
  DEPENDS compound ${PROJECT_BINARY_DIR}/compound.1 ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${COMPOUND_ZIP_NAME}.zip")
add_custom_target(windows_package DEPENDS ${COMPOUND_ZIP})
