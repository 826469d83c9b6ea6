#!/usr/bin/env bash
# On weston with SDL_VIDEODRIVER=wayland: a compositor that dies under an
# editor with unsaved work leaves the recovery copy, written at once, of the
# set a save of the same keys writes and the name the work belongs to; the
# editor says so in one stderr line and ends with exit code 1.
#
# The expected set file comes from a save of the same keys on X, in the same
# X server before weston starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
# No auto-repeat from the X server: on a Wayland desktop the client makes
# the repeats itself.
start_xvfb -r

readonly FIRST_EDIT=(4)
readonly MORE_EDITS=(Right 3 Right 2 Down 4 Left space N)

editor_home=$work_dir/saves
start_editor
settle_started 10 "$work_dir/started.ppm"
type_keys "${FIRST_EDIT[@]}" "${MORE_EDITS[@]}"
type_keys S
type_keys T I L E S Return
[[ -f $editor_home/TILES.QNL ]] || fail "the save on X did not write TILES.QNL"
printf 'TILES.QNL' | cat "$editor_home/TILES.QNL" - >"$work_dir/expected.QNL"
send_keys Escape
wait_for_exit 5
expect_goodbye

# Saved as TILES.QNL, then edited: the copy falls due a second later, and the
# compositor dies before.
start_weston
editor_env=(SDL_VIDEODRIVER=wayland)
editor_home=$work_dir/lost
start_editor
settle_started 10 "$work_dir/started.ppm"
type_keys "${FIRST_EDIT[@]}"
type_keys S
type_keys T I L E S Return
type_keys "${MORE_EDITS[@]}"
stop_weston
wait_for_exit 5
((editor_status == 1)) || fail "after the compositor died: exit code $editor_status, not 1"
[[ ! -s $work_dir/stdout ]] || fail "after the compositor died the editor said goodbye as at a normal end"
expect_stderr_line 'Quarnel lost its connection to the display: [^;]*[[:alnum:]][^;]*; unsaved work is in ~QUARNEL\.QNL'
cmp "$editor_home/~QUARNEL.QNL" "$work_dir/expected.QNL" >&2 ||
  fail "after the compositor died the copy is not the edited set and its name"
echo "PASS: a lost compositor: the copy at once, with the name, one stderr line, exit code 1"
