#!/usr/bin/env bash
# With no display at all, SDL would fall back to a driver that draws nowhere
# and the editor would run unseen until killed. It says so in one line on
# stderr and ends with exit code 1, before any window: with an empty runtime
# directory, as on a machine without a desktop session, and with none at
# all, as under a bare ssh or cron, where Wayland's client library would
# complain of it first.
set -euo pipefail
editor=$1
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-no-display.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -m 700 "$work_dir/runtime"
# Each case: its name, then the settings of XDG_RUNTIME_DIR for env.
expect_one_line() {
  local case=$1 code=0
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER "$@" \
    timeout 10 "$editor" >"$work_dir/out" 2>"$work_dir/err" </dev/null || code=$?
  ((code != 124)) || fail "$case: the editor was still running after 10 s without a display"
  ((code == 1)) || fail "$case: exit code $code, not 1"
  [[ ! -s $work_dir/out ]] || fail "$case: the editor wrote to stdout: $(cat "$work_dir/out")"
  (($(wc -l <"$work_dir/err") == 1)) || fail "$case: stderr is not one line: $(cat "$work_dir/err")"
  grep -F "Quarnel needs a graphical display and could not open a window: no display" \
    "$work_dir/err" >/dev/null || fail "$case: stderr does not say why: $(cat "$work_dir/err")"
}
expect_one_line "an empty runtime directory" XDG_RUNTIME_DIR="$work_dir/runtime"
expect_one_line "no runtime directory" -u XDG_RUNTIME_DIR
expect_one_line "a runtime directory that is no absolute path" XDG_RUNTIME_DIR=runtime
echo "PASS: without a display the editor says so in one line and ends with exit code 1"
