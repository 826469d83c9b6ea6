#!/usr/bin/env bash
# The editor opens its 960x600 window, and Esc on a fresh, unchanged set ends
# it at once with its greeting and farewell on stdout and exit code 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_xvfb
start_editor

size=$(window_size)
[[ $size == 960x600 ]] || fail "the window is $size, not 960x600"

wait_until_still 10 "$work_dir/before_quit.xwd"
send_keys Escape
wait_for_exit 5
expect_goodbye
echo "PASS: started in a 960x600 window and quit on Esc"
