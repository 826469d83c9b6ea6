# Shared by the measurements of the real editor: a private X server, the
# editor started in it as a user would start it, keys through send_keys, the
# editor's figures from /proc, and a cleanup that leaves neither server nor
# editor behind whatever happens.
#
# A script sources this file after setting QUARNEL_BIN. The helper programs
# are taken from the build tree next to the editor (BUILD/bench/editor), or
# from QUARNEL_BENCH_TOOLS. With QUARNEL_BENCH_DISPLAY=wayland the editor runs
# on weston (X11 backend, kiosk shell: full screen at 1280x800) inside the
# Xvfb, without DISPLAY, as the Wayland window tests run it; the keys still
# go in through XTEST, to weston's window.
# shellcheck shell=bash

set -euo pipefail

# The same screen as the window tests; a black root, so that an undrawn
# window reads as black (first_frame relies on it).
readonly SCREEN_GEOMETRY=1280x800x24
readonly STARTUP_TIMEOUT_S=15

[[ -n ${QUARNEL_BIN:-} ]] || { echo "lib.sh: QUARNEL_BIN is not set" >&2; exit 2; }
QUARNEL_BIN=$(realpath "$QUARNEL_BIN")
# The traced build lives among the tools themselves.
if [[ -n ${QUARNEL_BENCH_TOOLS:-} ]]; then
  TOOLS=$QUARNEL_BENCH_TOOLS
elif [[ -x $(dirname "$QUARNEL_BIN")/send_keys ]]; then
  TOOLS=$(dirname "$QUARNEL_BIN")
else
  TOOLS=$(dirname "$QUARNEL_BIN")/bench/editor
fi

# shellcheck source=../../tests/window/x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/window/x_server.sh"

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-bench.XXXXXX")
weston_pid=""
editor_pid=""
editor_window=""
editor_status=""
bench_display=${QUARNEL_BENCH_DISPLAY:-x11}

fail() {
  echo "FAIL: $*" >&2
  if [[ -s $work_dir/stderr ]]; then
    echo "--- editor stderr:" >&2
    cat "$work_dir/stderr" >&2
  fi
  exit 1
}

cleanup() {
  if [[ -n $editor_pid ]]; then
    kill -KILL "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
  fi
  if [[ -n $weston_pid ]]; then
    kill -TERM "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

need_tool() {
  [[ -x $TOOLS/$1 ]] || fail "$TOOLS/$1 is not built (cmake --build BUILD --target $1)"
}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done
[[ -x $QUARNEL_BIN ]] || fail "editor binary not found or not executable: $QUARNEL_BIN"
need_tool send_keys

# The server with a black root, and weston in it where asked.
start_display() {
  start_xvfb -br
  [[ $bench_display != wayland ]] || start_weston
}

start_weston() {
  command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps)"
  runtime_dir=$work_dir/runtime
  mkdir -m 700 "$runtime_dir"
  XDG_RUNTIME_DIR=$runtime_dir weston --backend=x11-backend.so --shell=kiosk-shell.so \
    --width=1280 --height=800 --use-pixman --socket=quarnel-bench --idle-time=0 --no-config \
    --log="$work_dir/weston.log" >/dev/null 2>&1 &
  weston_pid=$!
  local deadline
  deadline=$(deadline_in "$STARTUP_TIMEOUT_S")
  until [[ -S $runtime_dir/quarnel-bench ]] && xwininfo -root -tree | grep -q '"Weston Compositor'; do
    kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start"
    before "$(now_s)" "$deadline" || fail "weston did not come up within ${STARTUP_TIMEOUT_S}s"
    sleep 0.05
  done
}

editor_running() {
  local state
  state=$(awk '/^State:/ { print $2 }' "/proc/$editor_pid/status" 2>/dev/null) || return 1
  [[ -n $state && $state != Z ]]
}

# Starts $1 (the editor or its traced build) in a scratch directory with
# SDL's own choice of drivers, any further arguments as NAME=VALUE settings
# of its environment; returns once its window is up and it waits for a key.
start_editor() {
  local binary=$1
  shift
  mkdir -p "$work_dir/home"
  if [[ $bench_display == wayland ]]; then
    (cd "$work_dir/home" && unset DISPLAY SDL_VIDEODRIVER SDL_AUDIODRIVER &&
      export XDG_RUNTIME_DIR=$runtime_dir WAYLAND_DISPLAY=quarnel-bench &&
      exec env "$@" "$binary" >"$work_dir/stdout" 2>"$work_dir/stderr" </dev/null) &
    editor_pid=$!
    editor_status=""
    # No X window to wait for: up once it first waits for a key. The first
    # second after that still sees the compositor's answers to the first
    # frames; the figures are for the editor once it has settled.
    send_script - <<<"idle" >/dev/null
    sleep 1
    send_script - <<<"idle" >/dev/null
    return
  fi
  (cd "$work_dir/home" && unset SDL_VIDEODRIVER SDL_AUDIODRIVER &&
    exec env "$@" "$binary" >"$work_dir/stdout" 2>"$work_dir/stderr" </dev/null) &
  editor_pid=$!
  editor_status=""
  local deadline
  editor_window=""
  deadline=$(deadline_in "$STARTUP_TIMEOUT_S")
  while [[ -z $editor_window ]]; do
    editor_running || fail "the editor ended before showing a window"
    before "$(now_s)" "$deadline" || fail "no window named Quarnel appeared within ${STARTUP_TIMEOUT_S}s"
    editor_window=$(timeout 1 xdotool search --sync --onlyvisible --name '^Quarnel$' | head -n 1) || true
  done
  send_script - <<<"idle" >/dev/null
}

# Where the editor's window is on the screen, for picture_point: once the
# window is up, and again after it moved.
read_window_origin() {
  read -r window_left window_top < <(xwininfo -id "$editor_window" |
    awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }')
}

# The screen position of the middle of the picture's pixel ($1, $2), for
# send_keys's moves: the window at 3x with no bars, as it opens on X.
picture_point() {
  echo "$((window_left + 3 * $1 + 1)) $((window_top + 3 * $2 + 1))"
}

# Runs send_keys on a script (a file, or - for stdin) against the editor;
# its summary line goes to stdout.
send_script() {
  "$TOOLS/send_keys" --editor "$editor_pid" --server "$xvfb_pid" "$@" ||
    fail "send_keys failed"
}

wait_for_exit() {
  local deadline
  deadline=$(deadline_in "$1")
  while editor_running; do
    before "$(now_s)" "$deadline" || fail "the editor was still running after ${1}s"
    sleep 0.02
  done
  editor_status=0
  wait "$editor_pid" || editor_status=$?
  editor_pid=""
  ((editor_status == 0)) || fail "the editor exited with code $editor_status"
}

# Esc, and Y should the editor ask about unsaved work.
quit_editor() {
  "$TOOLS/send_keys" - <<<Escape >/dev/null || fail "send_keys failed"
  local deadline
  deadline=$(deadline_in 1)
  while editor_running && before "$(now_s)" "$deadline"; do sleep 0.02; done
  if editor_running; then
    "$TOOLS/send_keys" - <<<y >/dev/null || fail "send_keys failed"
  fi
  wait_for_exit 10
}

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# Run time of all of a process's threads, in nanoseconds.
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }

# Numbers on stdin, one a line: "median p99 max count", in the input's unit;
# the percentile is the nearest rank.
summarize() {
  sort -g | awk '{ v[NR] = $1 }
    END {
      if (NR == 0) { print "nan nan nan 0"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      r = int(0.99 * NR); if (r < 0.99 * NR) r++
      printf "%.4g %.4g %.4g %d\n", m, v[r], v[NR], NR
    }'
}

# True when $1 < $2 (numbers).
less_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

verdict() {
  if "$@"; then echo "meets the target"; else echo "MISSES THE TARGET"; fi
}
