#!/usr/bin/env bash
# The converter links none of the editor's loop, dialogs, drawing or PC: the
# linker takes only the object files a program uses, and nothing the
# converter uses may lead there. The linker's map of quarnel-convert
# (BUILD_DIR/quarnel-convert.map, written by its link) names every object
# file it took; each of ours must come from the converter's own sources or
# the layers it builds on (base, charset, files), whatever its functions are
# called.
# Before lib.sh moves into a directory of its own.
src=$(cd "$(dirname "$0")/../../src" && pwd)
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh" || exit 1
map=$BUILD_DIR/quarnel-convert.map
allowed_layers="base charset files convert"

[[ -f $map ]] || fail "no link map at $map (the converter's link writes it)"
# A map left from an earlier link would speak of another binary.
[[ ! $CONVERT -nt $map ]] || fail "$map is older than $CONVERT"

# Every object file of ours that the map names: a member of one of the
# build's archives, libNAME.a(FILE.o), or an object given to the linker
# directly, CMakeFiles/TARGET.dir/PATH.o. The system's own archives (libgcc,
# libc_nonshared) are named by absolute paths outside the build.
grep -oE '[^[:space:]()]+\.a\([^)]+\.o\)|CMakeFiles/[^[:space:]()]+\.dir/[^[:space:]()]+\.o' "$map" |
  sort -u >taken.txt
objects=()
while IFS= read -r object; do
  if [[ $object == *.a\(* ]]; then
    archive=${object%%(*}
    [[ $archive == /* && $archive != "$BUILD_DIR"/* ]] && continue
  fi
  objects+=("$object")
done <taken.txt

# The sources an object file can have been compiled from, as paths under src/:
# its own path for a direct object, else every source of that name, since an
# archive keeps only the name of each member.
sources_of() {
  local object=$1 name
  if [[ $object == *.a\(* ]]; then
    name=${object#*(}
    name=${name%)}
    name=${name%.o}
    (cd "$src" && find . -type f -name "$name" | sed 's|^\./||')
  else
    name=${object#*.dir/}
    name=${name%.o}
    [[ $name == src/* ]] && echo "${name#src/}"
  fi
}

# Without these the checks below would look at nothing and pass.
grep -qE '\(set_file\.cpp\.o\)' taken.txt ||
  fail "the map names no set_file.cpp.o, which the converter reads set files with, so what it took cannot be checked"
grep -qE 'convert_main\.cpp\.o' taken.txt || fail "the map names no convert_main.cpp.o"

found=()
for object in "${objects[@]}"; do
  mapfile -t sources < <(sources_of "$object")
  ((${#sources[@]} > 0)) || {
    found+=("$object (from no source under src/)")
    continue
  }
  for source in "${sources[@]}"; do
    layer=${source%%/*}
    if [[ " $allowed_layers " != *" $layer "* ]]; then
      found+=("$object (src/$source)")
      grep -F "$object" "$map" | head -3 >&2
    fi
  done
done
((${#found[@]} == 0)) || fail "the converter links ${found[*]}; it may use only $allowed_layers"
echo "PASS: the converter's ${#objects[@]} object files of ours all come from $allowed_layers"
