#!/usr/bin/env bash
# `quarnel sets/FONT.QNL`, as a file manager starts it: the window shows the
# file's set with its name on the file line, pixel for pixel the frame the
# scripted PC draws, and the title names the file; an edit marks the title
# and puts the recovery copy beside the file, not where the editor was
# started; a save takes the mark away again. The window carries the
# program's icon, the 8x8 picture at 64 pixels in the four shades.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v xprop >/dev/null || fail "xprop is not installed (package x11-utils, see scripts/install-deps)"
need_frame_tools "$@"

mkdir -p "$editor_home/sets"
"$EXPECTED_FRAMES" --start-file start_file "$editor_home/sets/FONT.QNL" || fail "no start file"
cp "$editor_home/sets/FONT.QNL" "$work_dir/start.QNL"
editor_args=(sets/FONT.QNL)

# Waits until the window's title, as EWMH and as ICCCM, is $1.
await_title() {
  local title=$1 deadline
  deadline=$(deadline_in 10)
  until [[ $(xprop -id "$editor_window" _NET_WM_NAME) == "_NET_WM_NAME(UTF8_STRING) = \"$title\"" &&
    $(xprop -id "$editor_window" WM_NAME) == "WM_NAME(STRING) = \"$title\"" ]]; do
    before "$(now_s)" "$deadline" || fail "the window's title is not \"$title\": $(xprop -id "$editor_window" _NET_WM_NAME WM_NAME)"
    sleep 0.05
  done
}

start_xvfb
start_editor
play_scenario start_file
expect_frame start_file
await_title "FONT.QNL - Quarnel"
echo "PASS: the file named on the command line is shown, and named in the title"

# The icon as the window list gets it: width, height, then ARGB pixels. The
# picture's rows, and the shades as 8-bit ARGB (lightest first), written
# out here rather than taken from the program.
art=(01111110 12222221 12322321 12222221 12322321 12233221 12222221 01111110)
shades=($((0xFF8EAA00)) $((0xFF658E18)) $((0xFF417930)) $((0xFF2C5951)))
expected="64, 64"
for ((y = 0; y < 64; y++)); do
  row=${art[y / 8]}
  for ((x = 0; x < 64; x++)); do expected+=", ${shades[${row:x / 8:1}]}"; done
done
icon=$(xprop -id "$editor_window" -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON)
[[ $icon == "_NET_WM_ICON(CARDINAL)=$expected" ]] ||
  fail "the window's icon is not the 64x64 picture: ${icon:0:200}"
echo "PASS: the window's icon is the program's picture"

type_keys 4
await_title "*FONT.QNL - Quarnel"
await_file "$editor_home/sets/~QUARNEL.QNL" 10
[[ ! -e $editor_home/~QUARNEL.QNL ]] || fail "the recovery copy is not beside the file"
echo "PASS: an edit marks the title, and its recovery copy is beside the file"

type_keys S
type_keys Return
type_keys y
await_title "FONT.QNL - Quarnel"
cmp -s "$editor_home/sets/FONT.QNL" "$work_dir/start.QNL" && fail "the save did not change FONT.QNL"
send_keys Escape
wait_for_exit 5
expect_goodbye
echo "PASS: a save under the offered name takes the mark from the title"
