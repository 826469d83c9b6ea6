#!/usr/bin/env bash
# What the window shows is, pixel for pixel, the frame the editor's loop
# draws on the scripted PC for the same keys: the start-up screen, and the
# screen after edits, moves, the swap and an undo typed through X.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
start_xvfb
start_editor

play_scenario startup
expect_frame startup
echo "PASS: the start-up screen is the expected frame"

play_scenario after_edits startup
expect_frame after_edits
echo "PASS: the screen after edits and moves is the expected frame"
