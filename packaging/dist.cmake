# make dist: build/dist/compound-<version>.tar.gz, the sources of the commit
# checked out (exactly the files git tracks, as committed), and
# build/dist/SHA256SUMS beside it. The same bytes from the same commit on
# every machine: sorted, owner 0 with no names, folders and programs 0755,
# other files 0644, every time the release's (cmake/release_date.cmake),
# gzip without name or time. The tarball builds without git.
#
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT_DIR=<folder> -P packaging/dist.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release_date.cmake)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
get_filename_component(OUTPUT_DIR "${OUTPUT_DIR}" ABSOLUTE)

find_program(git git)
if(git)
  execute_process(COMMAND "${git}" -C "${SOURCE_DIR}" rev-parse --verify --quiet HEAD
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE not_a_commit)
endif()
if(NOT git OR not_a_commit)
  message(FATAL_ERROR "make dist packs the commit checked out, and needs git and a git checkout; "
                      "a tree unpacked from a release tarball is that release already")
endif()

set(work "${OUTPUT_DIR}/dist-tree")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
compound_run("${git}" -C "${SOURCE_DIR}" archive --format=tar --prefix=compound/ HEAD
             COMMAND tar -x -f - -C "${work}")

# The version and date as committed, whatever the checkout holds beside.
compound_project_version("${work}/compound/CMakeLists.txt")
compound_release_date("${work}/compound/packaging/changelog" "${COMPOUND_VERSION}")
set(name "compound-${COMPOUND_VERSION}")
file(RENAME "${work}/compound" "${work}/${name}")
compound_pack_tar("${OUTPUT_DIR}/${name}.tar.gz" "${work}" "${name}" "${COMPOUND_SOURCE_DATE_EPOCH}")
file(REMOVE_RECURSE "${work}")

compound_write_tarball_sums("${OUTPUT_DIR}")
message(STATUS "${OUTPUT_DIR}/${name}.tar.gz")
