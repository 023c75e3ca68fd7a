# What every packing script does to the files it packs, so that the archive
# is the same bytes whoever builds it, wherever and whenever: the modes the
# files get whatever the umask was when the sources were checked out or the
# build ran, one time for all of them, entries sorted by name, owner root.
# Included by the scripts that make the .deb, the zip and the tarballs.

# Folders and programs 0755, other files 0644, under `root` and `root`
# itself; the programs are named by their paths.
function(compound_fix_modes root)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
  file(GLOB_RECURSE folders LIST_DIRECTORIES true "${root}/*")
  list(REMOVE_ITEM folders ${files})
  file(CHMOD "${root}" ${folders} PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(REMOVE_ITEM files ${ARGN})
  if(files)
    file(CHMOD ${files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  if(ARGN)
    file(CHMOD ${ARGN} PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endfunction()

# Every file and folder under `root`, and `root`, dated `epoch` (seconds
# since 1970): the archivers then store that time, whatever the clock said
# when the file was made.
function(compound_set_times root epoch)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true "${root}/*")
  compound_run(touch -h -d "@${epoch}" ${paths} "${root}")
endfunction()

# `folder`/SHA256SUMS, as sha256sum writes it, for the named files of
# `folder` in the order given: `sha256sum -c SHA256SUMS` checks them there.
# With CRLF, each line ends so (for Windows users' editors).
function(compound_write_sums folder)
  cmake_parse_arguments(PARSE_ARGV 1 sums "CRLF" "" "FILES")
  set(end "\n")
  if(sums_CRLF)
    set(end "\r\n")
  endif()
  set(text "")
  foreach(name IN LISTS sums_FILES)
    file(SHA256 "${folder}/${name}" sum)
    string(APPEND text "${sum}  ${name}${end}")
  endforeach()
  file(WRITE "${folder}/SHA256SUMS" "${text}")
endfunction()

# `folder`/SHA256SUMS for every release tarball in it (compound-*.tar.gz):
# build/dist holds the sources' and the static Linux program's.
function(compound_write_tarball_sums folder)
  file(GLOB tarballs RELATIVE "${folder}" "${folder}/compound-*.tar.gz")
  list(SORT tarballs)
  compound_write_sums("${folder}" FILES ${tarballs})
endfunction()

# `archive` (.tar.gz) of `folder`, a child of `parent`, with its path
# starting at `folder`: GNU tar, sorted, owner and group 0 with no names,
# every time `epoch`, folders and whatever anyone may run 0755, the rest
# 0644; gzip without name or time.
function(compound_pack_tar archive parent folder epoch)
  compound_run(tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
                   "--mtime=@${epoch}" --mode=u=rwX,go=rX --directory "${parent}" "${folder}"
               COMMAND gzip -9n
               OUTPUT_FILE "${archive}")
endfunction()

# Runs a command (or a pipe of commands, COMMAND between them) and stops the
# script if any of them fails.
function(compound_run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
