#!/bin/sh
# make install and make uninstall: puts the program, its manual page and its
# README in place under DESTDIR+PREFIX, and takes them away again, as
# doc/DEVELOPING.md ("make install and make uninstall") promises.
#
#   sh tools/install.sh install|uninstall BUILD
#
# What goes where is BUILD/installed_files, which CMake writes from the list
# its install() rules are made of: a line "MODE PATH FROM" a file, PATH below
# PREFIX. What make install wrote is recorded in BUILD/installed/, a record
# for each DESTDIR and PREFIX, named by the SHA-256 of where they lead: a line
# "target PATH" saying where that is, for whoever reads the record; a line
# "file SHA256 PATH" a file, "made FOLDER" a folder it made. DESTDIR, PREFIX
# and OVERWRITE come as COMPOUND_DESTDIR, COMPOUND_PREFIX, COMPOUND_OVERWRITE,
# byte for byte as given; nothing here reads them as code. A path holds any
# byte but a line end, so the lists below are one path a line.
#
# Status: 0 done; 1 a write or a removal failed (an install is then undone);
# 2 refused before anything was written or removed.
set -uf
umask 022
LC_ALL=C
export LC_ALL
# A closed output or a file size limit must not end a run half way: the
# write fails instead, and is undone.
trap '' PIPE XFSZ
nl='
'
IFS=$nl
action=${1-} build=${2-}
case $action in
  install | uninstall) ;;
  *) echo 'usage: sh tools/install.sh install|uninstall BUILD' >&2; exit 2 ;;
esac

# $1 as messages show it: printable ASCII as it is, a backslash doubled, any
# other byte (a control, or part of a character a terminal may act on) as \xHH.
shown() {
  case $1 in
    *[!\ -~]* | *\\*) ;;
    *) printf %s "$1"; return ;;
  esac
  printf %s "$1" | od -An -v -to1 | tr -s ' ' "$nl" | while read -r byte; do
    case $byte in
      '') ;;
      134) printf '\\\\' ;;
      0[4-7]? | 1[0-6]? | 17[0-6]) printf "\\$byte" ;;
      *) printf '\\x%02X' "0$byte" ;;
    esac
  done
}
say() { printf '%s: %s\n' "$1" "$(shown "$2")"; }
refuse() { printf 'make %s: %s\n' "$action" "$1" >&2; exit 2; }

# Runs a command quietly; where it fails, sets why to "cannot DOING 'PATH':
# the reason" and returns 1.
run() {
  doing=$1 at=$2
  shift 2
  why=$("$@" 2>&1 >/dev/null) && return 0
  why=${why##*: }
  why="cannot $doing '$(shown "$at")': $(shown "${why:-it failed}")"
  return 1
}

# Whether the list $1 holds the line $2.
has() {
  case $nl$1$nl in *"$nl$2$nl"*) return 0 ;; esac
  return 1
}

# What stands at $1, for messages.
kind() {
  if [ -L "$1" ]; then echo a symbolic link
  elif [ -d "$1" ]; then echo a folder
  elif [ -f "$1" ]; then echo a file
  elif [ -p "$1" ]; then echo a FIFO
  elif [ -S "$1" ]; then echo a socket
  else echo a device
  fi
}
there() { [ -e "$1" ] || [ -L "$1" ]; }

# Beside each file, the copy written before it is renamed into place, and
# what stood there, moved aside until the install is done. A run killed part
# way leaves them; the next install or uninstall takes them away.
scratch() { printf %s "${1%/*}/.${1##*/}.make-install"; }
aside() { printf %s "${1%/*}/.${1##*/}.make-install-old"; }

# The SHA-256 of the regular file at $1; nothing for anything else (a FIFO is
# never opened), or for a file it cannot read.
digest() {
  [ -f "$1" ] && [ ! -L "$1" ] || return 0
  set -- "$({ sha256sum < "$1"; } 2>/dev/null)"
  printf %s "${1%% *}"
}

# A path by its names, as cd takes it: repeated slashes, "." and ".."
# resolved ("/.." is "/"), no slash at the end, and "" for "/".
normal() {
  names= IFS=/
  for name in $1; do
    case $name in
      '' | .) ;;
      ..) names=${names%/*} ;;
      *) names=$names/$name ;;
    esac
  done
  IFS=$nl
  printf %s "$names"
}

destdir=${COMPOUND_DESTDIR-} prefix=${COMPOUND_PREFIX-/usr/local} overwrite=${COMPOUND_OVERWRITE-}
where="DESTDIR='$(shown "$destdir")' PREFIX='$(shown "$prefix")'"
done_nothing="nothing was written"
[ "$action" = install ] || done_nothing="nothing was removed"
case $overwrite in
  '' | 0 | 1) ;;
  *) refuse "OVERWRITE=1 replaces what stands in the way; OVERWRITE='$(shown "$overwrite")' means nothing" ;;
esac
case $prefix in
  /*) ;;
  *) refuse "PREFIX must be an absolute path, such as /usr/local, not '$(shown "$prefix")'; $done_nothing" ;;
esac
case $destdir in
  /* | '') ;;
  *) destdir=$(pwd -P)/$destdir ;;
esac
case $destdir$prefix in
  *"$nl"*) refuse "$where holds a line end; a path may hold any other byte, but not that; $done_nothing" ;;
esac
target=$(normal "$destdir")$(normal "$prefix")
[ -d "$build" ] || refuse "there is no build here ('$(shown "$build")'): run make first"
records=$build/installed
key=$(printf %s "$target" | sha256sum)
record=$records/${key%% *}
old=
[ ! -f "$record" ] || old=$(cat "$record") || exit 1

# Writes the record, whole or not at all; an empty one is no record.
write_record() {
  if [ -z "$1" ]; then
    rm -f "$record" "$record.new"
  else
    mkdir -p "$records" && printf %s "$1" > "$record.new" && mv -f "$record.new" "$record"
  fi
}

uninstall_all() {
  [ -f "$record" ] || refuse "make install put nothing under $where from this build (no record of it in\
 '$(shown "$records")'), so nothing was removed: give make uninstall the DESTDIR and PREFIX make install had"
  files= folders= left= kept= status=0
  for line in $old; do
    case $line in
      "file "*) has "$files" "${line#file * }" || files=$files${line#file * }$nl ;;
      "made "*) folders=${line#made }$nl$folders ;;
    esac
  done
  for file in $files; do
    path=$target/$file
    rm -f "$(scratch "$path")" "$(aside "$path")" 2>/dev/null
    sum=$(digest "$path")
    if ! there "$path"; then
      say "Already gone" "$path"
      continue
    elif [ -z "$sum" ]; then
      say "Kept, as it is $(kind "$path") now" "$path"
    elif ! has "$old" "file $sum $file"; then
      say "Kept, changed since make install" "$path"
    elif run remove "$path" rm -f "$path"; then
      say "Removed" "$path"
      continue
    else
      printf '%s\n' "make uninstall: $why" >&2
      status=1
    fi
    for line in $old; do
      case $line in "file "*" $file") left=$left$line$nl ;; esac
    done
  done
  # Deepest first; rmdir takes only an empty folder, so nothing put in one
  # since is lost.
  for folder in $folders; do
    [ -d "$folder" ] || continue
    if rmdir "$folder" 2>/dev/null; then
      say "Removed folder" "$folder"
    else
      kept="made $folder$nl$kept"
    fi
  done
  left=$left$kept
  [ -z "$left" ] || left="target $target$nl$left"
  run "write the record" "$record" write_record "$left" || { printf '%s\n' "make uninstall: $why" >&2; exit 1; }
  exit $status
}

# Says why the install failed, takes away what it wrote and made, puts back
# what it replaced and the record as they were, and ends with status 1.
fail() {
  failed=$why left=
  for path in $swapped; do
    has "$asides" "$path" || run "take away" "$path" rm -f "$path" || left=$left$nl"  $why"
  done
  for path in $asides; do
    run "put back" "$path" mv -f "$(aside "$path")" "$path" || left=$left$nl"  $why"
  done
  for path in $staged; do
    rm -f "$(scratch "$path")" 2>/dev/null
  done
  for folder in $made_now; do
    run "take away the folder" "$folder" rmdir "$folder" || left=$left$nl"  $why"
  done
  [ -z "$old" ] || old=$old$nl
  [ -z "$recorded" ] || run "put back the record" "$record" write_record "$old" || left=$left$nl"  $why"
  rm -f "$record.new" 2>/dev/null
  if [ -z "$left" ]; then
    printf '%s\n' "make install: $failed; it took away all it wrote, and all is as it was" >&2
  else
    printf '%s\n' "make install: $failed; it took away what it could, but:$left" >&2
  fi
  exit 1
}

install_all() {
  list=$build/installed_files
  [ -f "$list" ] || refuse "'$(shown "$list")' is not there: run make first, then make install"
  files= writes= news= olds= making= in_way= report=
  for line in $(cat "$list"); do
    mode=${line%% *} line=${line#* }
    file=${line%% *} from=${line#* }
    path=$target/$file
    [ -f "$from" ] || refuse "'$(shown "$from")' is not there: run make first, then make install"
    new=$(digest "$from") sum=$(digest "$path")
    files=$files$file$nl news="${news}file $new $file$nl"
    for spare in "$(scratch "$path")" "$(aside "$path")"; do
      [ ! -d "$spare" ] || [ -L "$spare" ] || refuse "'$(shown "$spare")' is a folder, where make install keeps\
 a copy while it works; nothing was written: move it away, then run make install again"
    done
    if ! there "$path"; then
      outcome=Installed
    elif [ -d "$path" ] && [ ! -L "$path" ]; then
      refuse "'$(shown "$path")' is a folder, where make install puts a file; nothing was written:\
 move it away, then run make install again"
    elif [ -n "$sum" ] && has "$old" "file $sum $file"; then
      outcome="Up to date"
      [ "$sum" = "$new" ] || outcome=Installed olds="${olds}file $sum $file$nl"
    elif [ "$overwrite" = 1 ]; then
      outcome="Replaced, as OVERWRITE=1 asks"
    else
      in_way="$in_way$nl  $(shown "$path")"
      if [ -z "$sum" ]; then
        in_way="$in_way ($(kind "$path"))"
      else
        case $nl$old$nl in *"${nl}file "*" $file$nl"*) in_way="$in_way (changed since make install wrote it)" ;; esac
      fi
      continue
    fi
    report="$report$outcome: $(shown "$path")$nl"
    [ "$outcome" = "Up to date" ] || writes="$writes$mode $file $from$nl"
    # The folders missing on the way, to make, outermost first.
    folder=${path%/*} chain=
    while [ -n "$folder" ] && [ ! -d "$folder" ] && ! has "$making" "$folder"; do
      ! there "$folder" || refuse "'$(shown "$folder")' is $(kind "$folder"), not a folder, and make install\
 puts files in it; nothing was written: move it away, then run make install again"
      chain=$folder$nl$chain
      folder=${folder%/*}
    done
    making=$making$chain
  done
  [ -z "$in_way" ] || refuse "these stand where make install puts its files, and are not its own:$in_way
Nothing was written. make install OVERWRITE=1 replaces them (and make uninstall then removes them)."

  # The record, first with what stands there now as well as what comes, so
  # that a run killed part way knows both as its own when run again; the
  # lines of files no longer installed, and of folders made, carried over.
  carried=
  for line in $old; do
    case $line in
      "file "*) has "$files" "${line#file * }" || carried=$carried$line$nl ;;
      "made "*) [ ! -d "${line#made }" ] || carried=$carried$line$nl ;;
    esac
  done
  for folder in $making; do
    carried="${carried}made $folder$nl"
  done
  swapped= asides= staged= made_now= recorded=
  run "write the record" "$record" write_record "target $target$nl$news$olds$carried" || fail
  recorded=yes
  for folder in $making; do
    run "make the folder" "$folder" mkdir "$folder" || fail
    made_now=$folder$nl$made_now
  done
  for line in $writes; do
    mode=${line%% *} line=${line#* }
    path=$target/${line%% *} staged=$staged$target/${line%% *}$nl
    # What a killed run left at the scratch name, a file or a link, goes.
    rm -f "$(scratch "$path")" 2>/dev/null
    run write "$path" install -m "$mode" "${line#* }" "$(scratch "$path")" || fail
  done
  for line in $writes; do
    line=${line#* } path=$target/${line%% *}
    if there "$path"; then
      rm -f "$(aside "$path")" 2>/dev/null
      run replace "$path" mv -f "$path" "$(aside "$path")" || fail
      asides=$asides$path$nl
    fi
    run write "$path" mv -f "$(scratch "$path")" "$path" || fail
    swapped=$swapped$path$nl
  done
  run "write the record" "$record" write_record "target $target$nl$news$carried" || fail
  for file in $files; do
    rm -f "$(scratch "$target/$file")" "$(aside "$target/$file")" 2>/dev/null
  done
  printf %s "$report"
}

${action}_all
