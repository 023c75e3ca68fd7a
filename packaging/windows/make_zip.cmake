# Makes the zip for Windows users (packaging/windows/package.cmake), with
# the same bytes on every build of a release: the files dated
# SOURCE_DATE_EPOCH and stored in UTC, in sorted order, with fixed modes and
# no owner (zip -X).
#
#   cmake -DZIP=... -DFOLDER=... -DWORK=... -DPROGRAM=... -DSTRIP=... -DREADME=...
#         -DMANUAL=... -DLICENSE=... -DSOURCE_DATE_EPOCH=... -P make_zip.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../release_files.cmake)

find_program(groff groff)
find_program(zip zip)
if(NOT groff OR NOT zip)
  message(FATAL_ERROR "groff and zip make the zip's manual text and the zip itself; "
                      "install them (`tools/setup windows` does)")
endif()

# A text for Windows users' editors: CRLF at the end of every line.
function(write_windows_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()

set(folder "${WORK}/${FOLDER}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${folder}")

# strip dates the program anew, with SOURCE_DATE_EPOCH where it is set.
compound_run("${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}"
             "${STRIP}" -o "${folder}/compound.exe" "${PROGRAM}")
file(READ "${README}" text)
write_windows_text("${folder}/README.txt" "${text}")
file(READ "${LICENSE}" text)
write_windows_text("${folder}/LICENSE.txt" "${text}")
# The manual page as the Windows reader sees it (-rwindows=1), in plain
# ASCII without the terminal's bold and underline, so that it reads the same
# in any code page.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env GROFF_NO_SGR=1
                        "${groff}" -man -Tascii -P-cbou -rwindows=1 "${MANUAL}"
                OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
write_windows_text("${folder}/compound.txt" "${text}")

set(files LICENSE.txt README.txt compound.exe compound.txt)
compound_write_sums("${folder}" CRLF FILES ${files})
compound_fix_modes("${folder}" "${folder}/compound.exe")
compound_set_times("${folder}" "${SOURCE_DATE_EPOCH}")

# zip takes the entries in the order given; in UTC, as a zip's times have
# no time zone.
set(entries ${files} SHA256SUMS)
list(TRANSFORM entries PREPEND "${FOLDER}/")
list(SORT entries)
file(REMOVE "${ZIP}")
compound_run("${CMAKE_COMMAND}" -E env TZ=UTC
             "${zip}" -X -9 -q "${ZIP}" "${FOLDER}/" ${entries}
             WORKING_DIRECTORY "${WORK}")
get_filename_component(zip_folder "${ZIP}" DIRECTORY)
get_filename_component(zip_name "${ZIP}" NAME)
compound_write_sums("${zip_folder}" FILES "${zip_name}")
