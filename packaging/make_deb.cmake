# Makes the Debian package of a release build into OUTPUT_DIR, with the
# settings of build/release/package-deb.cmake (packaging/debian.cmake), and
# SHA256SUMS beside it. What Debian's policy asks of a binary package beyond
# the files `make install` puts in place: the program stripped as dh_strip
# strips it, the manual page and the changelog compressed with gzip -9n (no
# name, no time stamp), a machine-readable copyright file made from LICENSE,
# the control file and md5sums. Every file and folder is then given its mode
# and the release's time, and dpkg-deb packs them as root's.
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)

foreach(tool dpkg dpkg-deb dpkg-shlibdeps)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is not installed; the Debian package needs it "
                        "(`tools/setup package` installs it)")
  endif()
endforeach()

set(work "${OUTPUT_DIR}/deb")
set(stage "${work}/debian/${NAME}")
set(doc "${stage}/usr/share/doc/${NAME}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

execute_process(COMMAND "${found_dpkg}" --print-architecture
                OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(deb "${OUTPUT_DIR}/${NAME}_${VERSION}_${arch}.deb")

compound_run("${CMAKE_COMMAND}" -E env "DESTDIR=${stage}"
             "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
             OUTPUT_QUIET)

compound_run("${STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
             "${stage}/usr/bin/${NAME}")
compound_run("${GZIP}" -9n "${stage}/usr/share/man/man1/${NAME}.1")
file(COPY_FILE "${CHANGELOG}" "${doc}/changelog")
compound_run("${GZIP}" -9n "${doc}/changelog")

# LICENSE is the MIT licence: a title, a blank line, the copyright line, a
# blank line, then the text, whose lines are indented here and whose blank
# lines become " .".
file(READ "${LICENSE}" license)
if(NOT license MATCHES "^[^\n]*\n\nCopyright (\\(c\\) )?([^\n]*)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "${LICENSE} is not laid out as expected")
endif()
set(copyright "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_3}")
string(REPLACE "\n" "\n " text " ${text}")
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyright}\n"
  "License: Expat\n"
  "${text}\n")

# The libraries the program needs, as dpkg-shlibdeps reads them off it; it
# wants the program staged as in a package (below a DEBIAN folder's parent),
# beside a source package's control file.
file(MAKE_DIRECTORY "${stage}/DEBIAN")
file(WRITE "${work}/debian/control" "Source: ${NAME}\n\nPackage: ${NAME}\nArchitecture: any\n")
execute_process(COMMAND "${found_dpkg-shlibdeps}" -O "debian/${NAME}/usr/bin/${NAME}"
                WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE shlibs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT shlibs MATCHES "^shlibs:Depends=([^\n]+)$")
  message(FATAL_ERROR "dpkg-shlibdeps gave no dependencies: ${shlibs}")
endif()
set(depends "${CMAKE_MATCH_1}")

# md5sums of every file, and the installed size as dpkg-gencontrol counts it:
# a KiB for each folder, and each file's size rounded up to whole KiB.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
list(REMOVE_ITEM paths DEBIAN)
list(SORT files)
set(md5sums "")
list(LENGTH paths size)
list(LENGTH files count)
math(EXPR size "${size} - ${count}")
foreach(file IN LISTS files)
  file(MD5 "${stage}/${file}" sum)
  string(APPEND md5sums "${sum}  ${file}\n")
  file(SIZE "${stage}/${file}" bytes)
  math(EXPR size "${size} + (${bytes} + 1023) / 1024")
endforeach()

string(REPLACE "\n" "\n " description "${DESCRIPTION}")
file(WRITE "${stage}/DEBIAN/control"
  "Package: ${NAME}\n"
  "Version: ${VERSION}\n"
  "Architecture: ${arch}\n"
  "Maintainer: ${MAINTAINER}\n"
  "Installed-Size: ${size}\n"
  "Depends: ${depends}\n"
  "Section: ${SECTION}\n"
  "Priority: ${PRIORITY}\n"
  "Description: ${SUMMARY}\n"
  " ${description}\n")
file(WRITE "${stage}/DEBIAN/md5sums" "${md5sums}")

compound_fix_modes("${stage}" "${stage}/usr/bin/${NAME}")
compound_set_times("${stage}" "${SOURCE_DATE_EPOCH}")
compound_run("${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}"
             "${found_dpkg-deb}" --root-owner-group -Zgzip -z9 --build "${stage}" "${deb}"
             OUTPUT_QUIET)
get_filename_component(deb_name "${deb}" NAME)
compound_write_sums("${OUTPUT_DIR}" FILES "${deb_name}")
