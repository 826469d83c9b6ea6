#!/usr/bin/env bash
# The map, docs/ARCHITECTURE.md, against the tree, so that a file added,
# moved or removed without its line fails here rather than misleading the
# next reader. The rules:
#   1. Every file git tracks is named by a file line. A file line is a list
#      item that begins with one or more backticked names, separated by ", ",
#      followed by ":". A name is a path under the folder of the heading
#      above it: a heading whose last word is a folder ending in "/"
#      ("### src/pc/sdl/"), or the top of the tree under any other heading.
#      A plain name names that one file; a name with * or ? names the files
#      of its own folder whose names match it (`*_test.cpp`, not the files of
#      folders below); a name ending in "/" names every file under it.
#   2. Every name of a file line names a file that exists (a pattern matches
#      one at least), and so does every other backticked path outside code
#      blocks that begins with one of the tree's top folders (`src/...`).
#   3. No line is over 300 characters.
# Files are those of `git ls-files`, so that a build tree or a stray file
# changes nothing. Usage: map_test.sh [SOURCE_DIR]; outside a git checkout
# there is nothing to compare with, and it exits 77 (skipped).
set -euo pipefail

root=$(realpath "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}")
map=$root/docs/ARCHITECTURE.md
kMaxLine=300
kTopFolders='src|web|data|docs|packaging|bench|scripts|tests'

[[ -f $map ]] || {
  echo "FAIL: no map at $map" >&2
  exit 1
}
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: $root is not a git checkout"
  exit 77
fi

mapfile -d '' tracked < <(git -C "$root" ls-files -z)
declare -A isTracked=()
for file in "${tracked[@]}"; do
  isTracked[$file]=1
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Whether `file` is one that `name` names (rule 1's three kinds of name).
names_file() {
  local name=$1 file=$2
  if [[ $name == */ ]]; then
    [[ $file == "$name"* ]]
  elif [[ $name == *[*?]* ]]; then
    # Folders compared whole, the top of the tree as "".
    local file_folder='' name_folder=''
    [[ $file == */* ]] && file_folder=${file%/*}
    [[ $name == */* ]] && name_folder=${name%/*}
    # shellcheck disable=SC2053 # the name is a pattern on purpose
    [[ $file_folder == "$name_folder" && ${file##*/} == ${name##*/} ]]
  else
    [[ $file == "$name" ]]
  fi
}

# Whether `name` names at least one tracked file.
names_something() {
  local name=$1 file
  if [[ $name != */ && $name != *[*?]* ]]; then
    [[ -n ${isTracked[$name]:-} ]]
    return
  fi
  for file in "${tracked[@]}"; do
    names_file "$name" "$file" && return 0
  done
  return 1
}

entries=()
folder=''
in_code=false
line_number=0
while IFS= read -r line || [[ -n $line ]]; do
  line_number=$((line_number + 1))
  ((${#line} <= kMaxLine)) || fail "line $line_number is ${#line} characters, over $kMaxLine"
  if [[ $line == '```'* ]]; then
    $in_code && in_code=false || in_code=true
    continue
  fi
  $in_code && continue

  if [[ $line == '#'* ]]; then
    last=${line##* }
    last=${last//\`/}
    if [[ $last == */ ]]; then folder=$last; else folder=; fi
    continue
  fi

  rest=$line
  if [[ $line =~ ^-\ (\`[^\`]+\`(,\ \`[^\`]+\`)*): ]]; then
    names=${BASH_REMATCH[1]}
    rest=${line#"- $names"}
    names=${names//\`/}
    IFS=',' read -ra list <<<"$names"
    for name in "${list[@]}"; do
      name=$folder${name# }
      entries+=("$name")
      names_something "$name" || fail "line $line_number names $name, which is not in the tree"
    done
  fi

  # Backticked paths in the text.
  while [[ $rest =~ \`([^\`]*)\`(.*) ]]; do
    path=${BASH_REMATCH[1]}
    rest=${BASH_REMATCH[2]}
    [[ $path =~ ^($kTopFolders)/[^[:space:]]*$ ]] || continue
    names_something "$path" || names_something "${path%/}/" ||
      fail "line $line_number mentions $path, which is not in the tree"
  done
done <"$map"

for file in "${tracked[@]}"; do
  named=false
  for name in "${entries[@]}"; do
    if names_file "$name" "$file"; then
      named=true
      break
    fi
  done
  $named || fail "$file has no line in the map"
done

((failures == 0)) || exit 1
echo "the map names all ${#tracked[@]} tracked files, and only those"
