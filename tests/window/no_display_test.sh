#!/usr/bin/env bash
# With no display at all, SDL would fall back to a driver that draws nowhere
# and the editor would run unseen until killed. It says so in one line on
# stderr and ends with exit code 1, before any window.
set -euo pipefail
editor=$1
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-no-display.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# An empty runtime directory: no compositor there, as on a machine without a
# desktop session.
mkdir -m 700 "$work_dir/runtime"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work_dir/runtime" \
  timeout 10 "$editor" >"$work_dir/out" 2>"$work_dir/err" </dev/null || code=$?
((code != 124)) || fail "the editor was still running after 10 s without a display"
((code == 1)) || fail "exit code $code, not 1"
[[ ! -s $work_dir/out ]] || fail "the editor wrote to stdout: $(cat "$work_dir/out")"
(($(wc -l <"$work_dir/err") == 1)) || fail "stderr is not one line: $(cat "$work_dir/err")"
grep -F "Quarnel needs a graphical display and could not open a window: no display" \
  "$work_dir/err" >/dev/null || fail "stderr does not say why: $(cat "$work_dir/err")"
echo "PASS: without a display the editor says so and ends with exit code 1"
