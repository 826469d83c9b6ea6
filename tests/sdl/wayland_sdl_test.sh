#!/usr/bin/env bash
# The SDL layer's tests that need no picture, on weston inside the test's own
# Xvfb with SDL_VIDEODRIVER=wayland: there the layer waits itself on the
# Wayland connection, and SDL_QUIT is the close button (weston draws no title
# bar, so it cannot be clicked) unless the connection is broken. The picture
# tests read the window surface, which Wayland does not have, and Alt+Enter
# starts from full screen under the kiosk shell, where the pointer's tests
# cannot give the window the size their positions assume; all three stay
# with the offscreen driver.
#   wayland_sdl_test.sh QUARNEL_SDL_TESTS DATA_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../window/lib.sh"

start_xvfb -r
start_weston
code=0
(unset DISPLAY && export XDG_RUNTIME_DIR=$runtime_dir WAYLAND_DISPLAY=$WESTON_SOCKET &&
  exec env SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$QUARNEL_BIN" \
    --gtest_filter='PcSdlTest.*:PcSdlOpenTest.*:-PcSdlTest.AltEnterTogglesFullScreenAndGivesNoKey') ||
  code=$?
((code == 0)) || fail "the SDL layer's tests failed on Wayland (exit code $code)"
echo "PASS: the SDL layer's key, close, signal and wait tests on Wayland"
