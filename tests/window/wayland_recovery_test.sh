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

editor_home=$work_dir/saves
start_editor
settle_started 10 "$work_dir/started.ppm"
type_keys "${RECOVERY_FIRST_EDIT[@]}" "${RECOVERY_MORE_EDITS[@]}"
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
edit_after_a_save
stop_weston
expect_lost_with_copy compositor "$work_dir/expected.QNL"
echo "PASS: a lost compositor: the copy at once, with the name, one stderr line, exit code 1"
