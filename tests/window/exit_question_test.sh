#!/usr/bin/env bash
# Esc with unsaved work: the question box is drawn over the screen exactly
# as on the scripted PC, N takes it away again leaving the screen as it was
# and the editor running, and Y ends the editor the usual way.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_frame_tools "$@"
start_xvfb
start_editor

play_scenario exit_question
expect_frame exit_question
echo "PASS: Esc after an edit asks before leaving"

play_scenario after_exit_no exit_question
expect_frame after_exit_no
editor_running || { wait_for_exit 1; fail "the editor ended (code $editor_status) on N"; }
echo "PASS: N closes the question and leaves the screen as it was"

leave_through_exit_question "$work_dir/after_exit_no.ppm"
echo "PASS: Y ends the editor with its two lines and exit code 0"
