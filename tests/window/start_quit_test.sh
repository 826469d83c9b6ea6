#!/usr/bin/env bash
# The editor opens its 960x600 window, and Esc on a fresh, unchanged set ends
# it at once with its greeting and farewell on stdout and exit code 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=tests/window/start_and_quit.sh
source "$(dirname "${BASH_SOURCE[0]}")/start_and_quit.sh"

start_xvfb
start_and_quit_on_esc
echo "PASS: started in a 960x600 window and quit on Esc"
