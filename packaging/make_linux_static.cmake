# Makes the static Linux program's tarball (packaging/linux_static.cmake):
# the program stripped as the Debian package's is, its manual page, README.md
# and LICENSE, and their SHA256SUMS, in a folder named for the version and
# processor; packed as the source tarball is (packaging/release_files.cmake).
#
#   cmake -DTARBALL=... -DFOLDER=... -DWORK=... -DPROGRAM=... -DSTRIP=... -DMANUAL=...
#         -DREADME=... -DLICENSE=... -DSOURCE_DATE_EPOCH=... -P make_linux_static.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)

set(folder "${WORK}/${FOLDER}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${folder}")
compound_run("${STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
             -o "${folder}/compound" "${PROGRAM}")
file(COPY_FILE "${MANUAL}" "${folder}/compound.1")
file(COPY_FILE "${README}" "${folder}/README.md")
file(COPY_FILE "${LICENSE}" "${folder}/LICENSE")
compound_write_sums("${folder}" FILES LICENSE README.md compound compound.1)

get_filename_component(dist "${TARBALL}" DIRECTORY)
file(MAKE_DIRECTORY "${dist}")
compound_pack_tar("${TARBALL}" "${WORK}" "${FOLDER}" "${SOURCE_DATE_EPOCH}")
compound_write_tarball_sums("${dist}")
