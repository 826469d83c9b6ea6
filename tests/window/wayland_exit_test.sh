#!/usr/bin/env bash
# On weston with SDL_VIDEODRIVER=wayland: Esc after an edit asks first and Y
# ends the editor with its two lines and exit code 0; SIGTERM with unsaved
# work asks the same question; a renderer SDL cannot make is one stderr line
# that says why; and a compositor that dies under the editor is not taken for
# the close button: the editor says so and ends with exit code 1.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
# No auto-repeat from the X server: on a Wayland desktop the client makes
# the repeats itself.
start_xvfb -r
start_weston
editor_env=(SDL_VIDEODRIVER=wayland)
start_editor

play_scenario exit_question
expect_frame exit_question
play_scenario after_exit_no exit_question
expect_frame after_exit_no
editor_running || { wait_for_exit 1; fail "the editor ended (code $editor_status) on N"; }
leave_through_exit_question "$work_dir/after_exit_no.ppm"
echo "PASS: Esc after an edit asks, N stays, Esc and Y end with the two lines and exit code 0"

# The editor is asleep in its wait when the signal comes.
start_editor
settle_started 10 "$work_dir/started.ppm"
send_keys 4
await_change 10 "$work_dir/started.ppm" "$work_dir/edited.ppm"
kill -TERM "$editor_pid"
await_change 10 "$work_dir/edited.ppm" "$work_dir/term_asked.ppm"
expect_frame exit_question "$work_dir/term_asked.ppm"
send_keys y
wait_for_exit 5
expect_goodbye
echo "PASS: SIGTERM with unsaved work asks first, and Y ends the editor"

# SDL's software renderer needs the window surface that Wayland does not
# have, and SDL says nothing about either failure.
code=0
(cd "$work_dir/home" && unset DISPLAY SDL_AUDIODRIVER &&
  env XDG_RUNTIME_DIR="$runtime_dir" WAYLAND_DISPLAY="$WESTON_SOCKET" SDL_VIDEODRIVER=wayland \
    SDL_RENDER_DRIVER=software timeout 10 "$QUARNEL_BIN" >"$work_dir/no_window.out" \
    2>"$work_dir/no_window.err" </dev/null) || code=$?
((code == 1)) || fail "without a renderer: exit code $code, not 1"
[[ ! -s $work_dir/no_window.out ]] || fail "without a renderer the editor wrote to stdout"
grep -E '^Quarnel needs a graphical display and could not open a window: .*[[:alnum:]]' \
  "$work_dir/no_window.err" >/dev/null ||
  fail "the stderr line gives no reason: $(cat "$work_dir/no_window.err")"
echo "PASS: when SDL gives no reason, the stderr line still names what failed"

# A lost connection also arrives as SDL_QUIT, which the close button sends.
start_editor
settle_started 10 "$work_dir/started.ppm"
send_keys 4
await_change 10 "$work_dir/started.ppm" "$work_dir/edited.ppm"
stop_weston
wait_for_exit 5
((editor_status == 1)) || fail "after the compositor died: exit code $editor_status, not 1"
grep -F "Quarnel lost its connection to the display" "$work_dir/stderr" >/dev/null ||
  fail "the editor did not say that the display was lost: $(cat "$work_dir/stderr")"
[[ ! -s $work_dir/stdout ]] || fail "after the compositor died the editor said goodbye as at a normal end"
echo "PASS: a lost compositor ends the editor with exit code 1, not as the close button"
