#!/usr/bin/env bash
# The layers check against includes planted one at a time in a copy of src/:
# each edge that runs upward, across into the converter or into another's PC
# must fail it, naming the planted line, and each edge the layers allow must
# not. Both with the PCs' files flat in pc/ and in a folder per PC (pc/sdl/,
# pc/web/, pc/headless/, as they are now).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check=$here/layers_test.sh
src=$(realpath "${1:-$here/../../src}")

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-layers.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A copy of the tree with its PCs' files flat in pc/ or in a folder per PC,
# whichever layout the tree has.
make_tree() {
  local layout=$1 tree=$work_dir/$1 file pc
  cp -r "$src" "$tree"
  for pc in sdl web headless; do
    if [[ $layout == folders && ! -d $tree/pc/$pc ]]; then
      mkdir "$tree/pc/$pc"
      for file in "$tree"/pc/pc_"$pc"[_.]*; do
        mv "$file" "$tree/pc/$pc/"
      done
      grep -rlZ "\"pc/pc_${pc}[_.]" "$tree" | xargs -0 -r sed -i "s|\"pc/pc_${pc}\([_.]\)|\"pc/${pc}/pc_${pc}\1|g"
    elif [[ $layout == flat && -d $tree/pc/$pc ]]; then
      mv "$tree/pc/$pc"/* "$tree/pc/"
      rmdir "$tree/pc/$pc"
      grep -rlZ "\"pc/${pc}/pc_${pc}[_.]" "$tree" | xargs -0 -r sed -i "s|\"pc/${pc}/pc_${pc}\([_.]\)|\"pc/pc_${pc}\1|g"
    fi
  done
  if [[ $layout == folders ]]; then
    [[ -z $(find "$tree/pc" -maxdepth 1 -name 'pc_*') ]] || fail "pc_* files left flat in $tree/pc"
  else
    [[ -z $(find "$tree/pc" -mindepth 1 -type d) ]] || fail "folders left in $tree/pc"
  fi
  echo "$tree"
}

# Runs the check with `include` appended to `file` (under `tree`) on a line of
# its own, then puts the file back. `verdict` is refused or allowed; a refusal
# must name the planted line.
expect() {
  local tree=$1 verdict=$2 file=$3 include=$4 out status=0 planted
  [[ -f $tree/$file ]] || fail "no $file to plant in"
  cp "$tree/$file" "$work_dir/saved"
  # After an empty line, so that a last line without its newline stays whole.
  planted=$(($(wc -l <"$tree/$file") + 2))
  printf '\n#include "%s"\n' "$include" >>"$tree/$file"
  out=$("$check" "$tree" 2>&1) || status=$?
  cp "$work_dir/saved" "$tree/$file"
  case $verdict in
    refused)
      ((status != 0)) || fail "$file including \"$include\" passes: $out"
      grep -qF "$file:$planted includes \"$include\"" <<<"$out" ||
        fail "$file including \"$include\" fails, but not on the planted line: $out"
      ;;
    allowed)
      ((status == 0)) || fail "$file including \"$include\" is refused: $out"
      ;;
  esac
  echo "ok: $verdict: $file includes \"$include\""
}

# The edges that hold in either layout: file, include.
shared_refused=(
  "base/ascii.h" "charset/charset.h"
  "base/message_text.cpp" "pc/pc.h"
  "pc/keys.cpp" "charset/charset.h"
  "pc/keys.cpp" "screen/draw.h"
  "charset/charset.cpp" "pc/pc.h"
  "charset/undo.h" "files/set_file.h"
  "screen/draw.h" "dialogs/text_field.h"
  "screen/layout.cpp" "files/export.h"
  "dialogs/dialogs.cpp" "shell/editor.h"
  "dialogs/text_field.cpp" "files/host_file.h"
  "files/export.cpp" "dialogs/dialogs.h"
  "files/host_file.cpp" "screen/draw.h"
  "files/set_file.cpp" "pc/keys.h"
  "files/host_file.cpp" "../shell/editor.h"
  "files/host_file.cpp" "convert/formats.h"
  "shell/editor.cpp" "convert/formats.h"
  "shell/main.cpp" "convert/convert.h"
  "convert/convert.cpp" "screen/draw.h"
  "convert/formats.cpp" "pc/pc.h"
  "convert/images.cpp" "dialogs/dialogs.h"
  "convert/convert_main.cpp" "shell/editor.h"
  "base/ascii.h" "../../etc/passwd"
)
shared_allowed=(
  "shell/web_main.cpp" "convert/formats.h"
  "dialogs/dialogs.cpp" "charset/charset.h"
  "screen/layout.cpp" "base/ascii.h"
  "files/export.cpp" "base/message_text.h"
  "convert/convert.cpp" "charset/undo.h"
  "shell/recovery.cpp" "files/set_file.h"
  "pc/keys.cpp" "pc/vga_palette.h"
)

run_cases() {
  local tree=$1 verdict=$2
  shift 2
  while (($# >= 2)); do
    expect "$tree" "$verdict" "$1" "$2"
    shift 2
  done
}

# The PCs' files flat in pc/.
flat=$(make_tree flat)
"$check" "$flat" >/dev/null || fail "the copy of $src fails before anything is planted"
run_cases "$flat" refused "${shared_refused[@]}"
run_cases "$flat" allowed "${shared_allowed[@]}"
run_cases "$flat" refused \
  "shell/editor.cpp" "pc/pc_sdl.h" \
  "shell/main.cpp" "pc/pc_web.h" \
  "shell/web_main.cpp" "pc/pc_sdl.h" \
  "shell/recovery.cpp" "pc/pc_headless.h" \
  "screen/draw.cpp" "pc/pc_web_files.h" \
  "pc/keys.cpp" "pc/pc_sdl.h" \
  "pc/bios_keys.cpp" "pc_web.h" \
  "pc/pc_web_keys.cpp" "pc/pc_sdl.h" \
  "pc/pc_headless.cpp" "pc/pc_web.h" \
  "pc/pc_sdl_keys.cpp" "screen/colors.h"
run_cases "$flat" allowed \
  "shell/main.cpp" "pc/pc_sdl.h" \
  "shell/web_main.cpp" "pc/pc_web.h" \
  "pc/pc_sdl_wait.cpp" "pc_sdl.h" \
  "pc/pc_headless.cpp" "pc/bios_keys.h"

# A folder per PC: a PC's files need not carry its name any more.
folders=$(make_tree folders)
"$check" "$folders" >/dev/null || fail "the copy of $src with a folder per PC fails before anything is planted"
touch "$folders/pc/sdl/window.h" "$folders/pc/web/video.h"
run_cases "$folders" refused "${shared_refused[@]}"
run_cases "$folders" allowed "${shared_allowed[@]}"
run_cases "$folders" refused \
  "shell/editor.cpp" "pc/sdl/window.h" \
  "shell/editor.cpp" "pc/sdl/pc_sdl.h" \
  "shell/main.cpp" "pc/web/video.h" \
  "shell/web_main.cpp" "pc/sdl/window.h" \
  "pc/keys.cpp" "pc/sdl/window.h" \
  "pc/keys.cpp" "sdl/window.h" \
  "pc/sdl/pc_sdl_keys.cpp" "pc/web/video.h" \
  "pc/sdl/pc_sdl_keys.cpp" "../web/video.h" \
  "pc/web/pc_web_keys.cpp" "pc/headless/pc_headless.h" \
  "pc/sdl/window.h" "shell/editor.h"
run_cases "$folders" allowed \
  "shell/main.cpp" "pc/sdl/window.h" \
  "shell/web_main.cpp" "pc/web/video.h" \
  "pc/sdl/pc_sdl_keys.cpp" "window.h" \
  "pc/sdl/window.h" "pc/bios_keys.h"

echo "PASS: every planted upward include fails the check, and every allowed one passes"
