#!/usr/bin/env bash
# On weston, started as a Wayland desktop starts it (no X display, no
# SDL_VIDEODRIVER): the editor fills the 1400x1000 output at 4x and shows,
# pixel for pixel, the scripted PC's frames for the start-up screen and after
# edits typed through the compositor; it sleeps while it waits for a key;
# Alt+Enter leaves the picture as it was; a held key repeats; Esc and Y end
# it the usual way. Without WAYLAND_DISPLAY it finds the compositor as
# wayland-0 in the runtime directory.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
# No auto-repeat from the X server: on a Wayland desktop the client makes
# the repeats itself.
start_xvfb -r
start_weston
start_editor

play_scenario startup
expect_frame startup
echo "PASS: the start-up screen on Wayland is the expected frame at 4x"

play_scenario after_edits startup
expect_frame after_edits
echo "PASS: keys typed on Wayland edit, and the screen is the expected frame"

# Idle: no thread of the editor runs while it waits. A wait that polls (SDL's
# fallback sleeps 1 ms at a time) would run hundreds of times a second. The
# edits make the recovery copy due a second later; idle is once it is written
# and the editor is back in its wait with nothing due.
await_file "$editor_home/~QUARNEL.QNL" 10
await_settled 10
switches() {
  cat /proc/"$editor_pid"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }'
}
before_idle=$(switches)
sleep 1
after_idle=$(switches)
((after_idle - before_idle <= 2)) ||
  fail "the waiting editor's threads ran $((after_idle - before_idle)) times in 1 s"
echo "PASS: the editor sleeps while it waits for a key"

# Out of full screen and back; the compositor keeps the editor full screen,
# and the picture must come back the same either way.
for _ in 1 2; do
  send_keys alt+Return
  settle 10 "$work_dir/toggled.ppm"
  expect_frame after_edits "$work_dir/toggled.ppm"
done
echo "PASS: Alt+Enter keeps the picture"

# Wayland leaves key repeat to the client: SDL makes the repeats, timed in
# its own wait, which must wake for them. Held for a second, Right repeats
# some 24 times (weston's default: after 400 ms, 40 a second); the Lefts
# that bring the pixel cursor back count the moves.
xdotool keydown Right
sleep 1
xdotool keyup Right
await_change 10 "$work_dir/toggled.ppm" "$work_dir/held.ppm"
moves=0
while ! cmp -s "$work_dir/toggled.ppm" "$work_dir/held.ppm"; do
  ((moves < 60)) || fail "60 Lefts did not undo the held Right"
  send_keys Left
  await_change 10 "$work_dir/held.ppm" "$work_dir/left.ppm"
  mv "$work_dir/left.ppm" "$work_dir/held.ppm"
  moves=$((moves + 1))
done
((moves >= 12)) || fail "a Right held for a second moved the cursor only $moves times"
echo "PASS: a held key repeats on Wayland ($moves moves in a second)"

send_keys Escape
await_change 10 "$work_dir/held.ppm" "$work_dir/asked.ppm"
send_keys y
wait_for_exit 5
expect_goodbye
echo "PASS: Esc and Y end the editor on Wayland with its two lines and exit code 0"

# With WAYLAND_DISPLAY unset, the compositor is still found where the client
# library looks by default: wayland-0 in the runtime directory. (Without
# either, Wayland is not tried at all.)
ln -s "$WESTON_SOCKET" "$runtime_dir/wayland-0"
editor_env=(-u WAYLAND_DISPLAY)
start_editor
editor_env=()
play_scenario startup
expect_frame startup
send_keys Escape
wait_for_exit 5
expect_goodbye
echo "PASS: without WAYLAND_DISPLAY the editor finds the compositor as wayland-0"
