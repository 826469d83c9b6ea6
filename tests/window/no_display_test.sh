#!/usr/bin/env bash
# With no display at all, SDL would fall back to a driver that draws nowhere
# and the editor would run unseen until killed. It says so in one line on
# stderr and ends with exit code 1, before any window: with an empty runtime
# directory, as on a machine without a desktop session, and with none at
# all, as under a bare ssh or cron, where Wayland's client library would
# complain of it first. The command line is read before any of that:
# --help and --version answer without a display, and a usage error ends with
# exit code 2.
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

# Each case: the exit code expected, a pattern stdout must match (or ""),
# one stderr must match (or ""), then the arguments.
expect_answer() {
  local want=$1 out_pattern=$2 err_pattern=$3 code=0
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER \
    XDG_RUNTIME_DIR="$work_dir/runtime" \
    timeout 10 "$editor" "$@" >"$work_dir/out" 2>"$work_dir/err" </dev/null || code=$?
  ((code == want)) || fail "quarnel $*: exit code $code, not $want; stderr: $(cat "$work_dir/err")"
  if [[ -n $out_pattern ]]; then
    grep -Eq "$out_pattern" "$work_dir/out" || fail "quarnel $*: stdout does not match $out_pattern: $(cat "$work_dir/out")"
  else
    [[ ! -s $work_dir/out ]] || fail "quarnel $*: wrote to stdout: $(cat "$work_dir/out")"
  fi
  if [[ -n $err_pattern ]]; then
    grep -Eq "$err_pattern" "$work_dir/err" || fail "quarnel $*: stderr does not match $err_pattern: $(cat "$work_dir/err")"
  else
    [[ ! -s $work_dir/err ]] || fail "quarnel $*: wrote to stderr: $(cat "$work_dir/err")"
  fi
}
usage='^Usage: quarnel \[FILE\]$'
no_display='could not open a window: no display'
expect_answer 0 '^quarnel \(Quarnel\) [0-9]+\.[0-9]+\.[0-9]+$' "" --version
expect_answer 0 "$usage" "" --help
expect_answer 0 "$usage" "" -h
expect_answer 0 "$usage" "" --version --help
expect_answer 2 "" "unknown option '--nonsense'" --nonsense
expect_answer 2 "" "$usage" --nonsense
expect_answer 2 "" "unknown option '-x'" -x FONT.QNL
expect_answer 2 "" "no more" A.QNL B.QNL
expect_answer 2 "" "no more" -- A.QNL B.QNL
expect_answer 2 "" "names a folder" sets/
expect_answer 2 "" "empty name" ""
# A file name, "-" and a name after "--" that looks like an option get as far
# as the window; FILE's folder is entered first, so a missing one says so.
expect_answer 1 "" "$no_display" FONT.QNL
expect_answer 1 "" "$no_display" -
expect_answer 1 "" "$no_display" -- --version
expect_answer 1 "" "cannot enter the folder $work_dir/missing: No such file or directory" \
  "$work_dir/missing/FONT.QNL"
[[ ! -e FONT.QNL && ! -e - && ! -e --version ]] || fail "a file was created at start"
echo "PASS: --help and --version answer without a display, usage errors end with exit code 2"
