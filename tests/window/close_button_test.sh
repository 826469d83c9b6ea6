#!/usr/bin/env bash
# On an idle editor with nothing changed, the window's close button and
# SIGTERM each end it as Esc does: exit code 0 and the two usual lines.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

need_send_close
start_xvfb

start_editor
wait_until_still 10 "$work_dir/idle.xwd"
send_close_request
wait_for_exit 5
expect_goodbye
echo "PASS: the close button ends an unchanged editor"

# The editor is idle, so it is blocked waiting for an event when the
# signal comes: this checks that the signal wakes that wait.
start_editor
wait_until_still 10 "$work_dir/idle.xwd"
kill -TERM "$editor_pid"
wait_for_exit 5
expect_goodbye
echo "PASS: SIGTERM ends an unchanged editor"
