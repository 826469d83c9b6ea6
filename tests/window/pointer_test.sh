#!/usr/bin/env bash
# The mouse through XTEST, as a user clicks: a click on the overview, a left
# stroke over the zoom, a right click, a swatch then a dot, the wheel; after
# each the window is, pixel for pixel, the frame the editor's loop draws on
# the scripted PC for the same pointer events. First in the 960x600 window
# at 3x, then in a window of the whole screen at 4x with black bars around
# the picture (full screen on weston: wayland_pointer_test.sh).
# The pointer's image as the X server shows it (XFixes): over the picture the
# square in the frame colour around the brush's shade, at the picture's
# scale with its hot spot in the centre pixel; the fill follows a swatch
# click; over a bar the system's arrow.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
POINTER_IMAGE=${7:-}
[[ -x $POINTER_IMAGE ]] || fail "pointer_image not found: '${POINTER_IMAGE}' (it needs libxfixes-dev at build time)"

# Palette entries of the square: the frame colour (black), and the shades of
# Color 1..4 from 16 on.
readonly FRAME_ENTRY=0 COLOR2_ENTRY=17 COLOR4_ENTRY=19

# Waits up to 10 s until the pointer's image is the square of palette
# entries FRAME_ENTRY and $1 at FRAME_SCALE, its hot spot inside the centre
# pixel; says what it was instead.
expect_square() {
  local want=$work_dir/square.ppm got=$work_dir/pointer.ppm deadline shown
  "$EXPECTED_FRAMES" --scale "$FRAME_SCALE" --pointer-image "$FRAME_ENTRY" "$1" "$want" ||
    fail "expected_frames could not make the square"
  deadline=$(deadline_in 10)
  while :; do
    shown=$("$POINTER_IMAGE" "$got") || fail "could not read the pointer's image"
    local w h hx hy opaque k=$FRAME_SCALE
    read -r w h hx hy opaque <<<"$shown"
    if cmp -s "$want" "$got" && ((opaque == 1 && hx >= 2 * k && hx < 3 * k && hy >= 2 * k && hy < 3 * k)); then
      return 0
    fi
    before "$(now_s)" "$deadline" ||
      fail "the pointer's image is not the ${k}x square of entries $FRAME_ENTRY and $1 (${w}x${h}, hot spot $hx,$hy, opaque $opaque)"
    sleep 0.05
  done
}

# Waits up to 10 s until the pointer's image is not the square of entries
# FRAME_ENTRY and $1: the system's arrow.
expect_arrow() {
  local square=$work_dir/square.ppm got=$work_dir/pointer.ppm deadline
  "$EXPECTED_FRAMES" --scale "$FRAME_SCALE" --pointer-image "$FRAME_ENTRY" "$1" "$square" ||
    fail "expected_frames could not make the square"
  deadline=$(deadline_in 10)
  while "$POINTER_IMAGE" "$got" >/dev/null && cmp -s "$square" "$got"; do
    before "$(now_s)" "$deadline" || fail "the pointer is still the square over a bar"
    sleep 0.05
  done
}

# The pointer scenarios one after the other, each against its stored frame;
# the pointer's image after the swatch click.
play_pointer_scenarios() {
  local previous=startup name
  for name in pointer_overview pointer_stroke pointer_right_click pointer_swatch_dot pointer_wheel; do
    play_scenario "$name" "$previous"
    expect_frame "$name"
    echo "PASS ($1): $name is the expected frame"
    if [[ $name == pointer_swatch_dot ]]; then
      expect_square "$COLOR2_ENTRY"
      echo "PASS ($1): after the Color 2 swatch the pointer's square is filled with its shade"
    fi
    previous=$name
  done
}

# Esc, and Y once the question is shown (it throws away keys typed before
# it opened): the edits are left unsaved.
leave_unsaved() {
  leave_through_exit_question "$work_dir/pointer_wheel.ppm" pointer_exit_question
}

start_xvfb
start_editor
play_scenario startup
expect_frame startup
send_input mousemove:160,100
expect_square "$COLOR4_ENTRY"
echo "PASS (3x): over the picture the pointer is the 3x square of the brush's shade (Color 4)"
play_pointer_scenarios 3x
leave_unsaved

# The test's X server has no window manager to carry out F11: the window is
# given the whole screen as one would, and the layer hears of it the same way.
start_editor
settle_started 10 "$work_dir/startup.ppm"
xdotool windowmove --sync "$editor_window" 0 0 windowsize --sync "$editor_window" 1400 1000
FRAME_SCALE=4
PICTURE_LEFT=60
PICTURE_TOP=100
await_change 10 "$work_dir/startup.ppm" "$work_dir/full.ppm"
[[ $(window_size) == 1400x1000 ]] || fail "the window did not take the whole screen ($(window_size))"
cp "$work_dir/full.ppm" "$work_dir/startup.ppm"
expect_frame startup
send_input mousemove:160,100
expect_square "$COLOR4_ENTRY"
echo "PASS (whole screen): over the picture the pointer is the 4x square"
xdotool mousemove --window "$editor_window" 30 500
expect_arrow "$COLOR4_ENTRY"
echo "PASS (whole screen): over a bar the pointer is the arrow"
play_pointer_scenarios "whole screen"
leave_unsaved
