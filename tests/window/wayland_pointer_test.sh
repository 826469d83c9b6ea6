#!/usr/bin/env bash
# The mouse on weston, full screen at 4x with bars: a click on the overview
# and a left stroke over the zoom, sent through XTEST to weston's window and
# handed to the editor by the compositor; after each the screen is, pixel for
# pixel, the scripted PC's frame for the same pointer events. Every capture
# is taken with the pointer on a bar (lib.sh's grab).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
start_xvfb -r
start_weston
start_editor

play_scenario startup
expect_frame startup
play_scenario pointer_overview startup
expect_frame pointer_overview
echo "PASS: a click on the overview on Wayland picks the character, as in the expected frame"
play_scenario pointer_stroke pointer_overview
expect_frame pointer_stroke
echo "PASS: a left stroke on Wayland draws the line, as in the expected frame"

# Y once the exit question is shown: it throws away keys typed before it
# opened.
leave_through_exit_question "$work_dir/pointer_stroke.ppm" pointer_stroke_exit_question
