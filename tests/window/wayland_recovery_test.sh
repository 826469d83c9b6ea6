#!/usr/bin/env bash
# On weston with SDL_VIDEODRIVER=wayland: a compositor that dies under an
# editor with unsaved work leaves the recovery copy, written at once, of the
# set a save of the same keys writes and the name the work belongs to; the
# editor says so in one stderr line and ends with exit code 1.
#
# The expected set files come from saves of the same keys on X, in the same
# X server before weston starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
# No auto-repeat from the X server: on a Wayland desktop the client makes
# the repeats itself.
start_xvfb -r

# The edits, and once their copy is written with nothing more due (every
# edit taken), S, TILES in front of the offered ".QNL", Enter; then Space
# (the dot under the pixel cursor toggled), S, Enter, Y to save over it. A
# save removes the copy once it has written the file.
editor_home=$work_dir/saves
start_editor
settle_started 10 "$work_dir/started.ppm"
type_keys "${RECOVERY_FIRST_EDIT[@]}" "${RECOVERY_MORE_EDITS[@]}"
await_file "$editor_home/~QUARNEL.QNL" 10
await_settled 10
type_keys S
type_keys T I L E S Return
await_gone "$editor_home/~QUARNEL.QNL" 10
await_file "$editor_home/TILES.QNL" 10
cp "$editor_home/TILES.QNL" "$work_dir/more.QNL"
type_keys space
type_keys S
type_keys Return
type_keys y
await_new_bytes "$editor_home/TILES.QNL" "$work_dir/more.QNL" 10
cp "$editor_home/TILES.QNL" "$work_dir/toggled.QNL"
for set in more toggled; do
  printf 'TILES.QNL' | cat "$work_dir/$set.QNL" - >"$work_dir/${set}_named.QNL"
done
send_keys Escape
wait_for_exit 5
expect_goodbye

# Saved as TILES.QNL, then edited: the copy falls due a second later, and the
# compositor dies before (fault_while_copy_lags).
start_weston
editor_env=(SDL_VIDEODRIVER=wayland)
editor_home=$work_dir/lost
start_editor
settle_started 10 "$work_dir/started.ppm"
edit_then_save "$work_dir/more.QNL"
fault_while_copy_lags stop_weston "" "$work_dir/toggled_named.QNL" "$work_dir/more_named.QNL"
expect_lost_with_copy compositor "$fault_copy"
echo "PASS: a lost compositor: the copy at once, with the name, one stderr line, exit code 1"
