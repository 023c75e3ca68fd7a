# Run by CPack after the files are staged and before the Debian package is
# made of them: what Debian's policy asks of a binary package beyond the
# files `make install` puts in place. The program is stripped as dh_strip
# strips it, the manual page and the changelog are compressed with gzip -9n
# (no name, no time stamp: the same bytes on every build), and the
# machine-readable copyright file is made from LICENSE.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

run("${CPACK_COMPOUND_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
    "${root}/bin/compound")

run("${CPACK_COMPOUND_GZIP}" -9n "${root}/share/man/man1/compound.1")

file(COPY_FILE "${CPACK_COMPOUND_CHANGELOG}" "${doc}/changelog")
run("${CPACK_COMPOUND_GZIP}" -9n "${doc}/changelog")

# LICENSE is the MIT licence: a title, a blank line, the copyright line, a
# blank line, then the text, whose lines are indented here and whose blank
# lines become " .".
file(READ "${CPACK_COMPOUND_LICENSE}" license)
if(NOT license MATCHES "^[^\n]*\n\nCopyright (\\(c\\) )?([^\n]*)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "${CPACK_COMPOUND_LICENSE} is not laid out as expected")
endif()
set(copyright "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_3}")
string(REPLACE "\n" "\n " text " ${text}")
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyright}\n"
  "License: Expat\n"
  "${text}\n")
