# The private X server of the window tests and of the editor's measurements:
# Xvfb on the first free display, and the clock its waits are timed by.
# Sourced by tests/window/lib.sh and bench/editor/lib.sh, which first set
# work_dir, SCREEN_GEOMETRY, STARTUP_TIMEOUT_S and fail.
# shellcheck shell=bash

xvfb_pid=""

# Seconds since the epoch with fractions, for deadlines.
now_s() { date +%s.%N; }
before() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
deadline_in() { awk -v t="$(now_s)" -v d="$1" 'BEGIN { printf "%.3f", t + d }'; }

# A server on the first free display: Xvfb picks it and writes its number to
# the file once it accepts connections. Arguments go to Xvfb.
start_xvfb() {
  local display_file=$work_dir/display
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 "$SCREEN_GEOMETRY" -nolisten tcp -noreset "$@" \
    3>"$display_file" >"$work_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local deadline
  deadline=$(deadline_in "$STARTUP_TIMEOUT_S")
  while ! grep -q '^[0-9][0-9]*$' "$display_file"; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work_dir/xvfb.log" >&2; fail "Xvfb did not start"; }
    before "$(now_s)" "$deadline" || fail "Xvfb did not report a display within ${STARTUP_TIMEOUT_S}s"
    sleep 0.05
  done
  DISPLAY=":$(head -n 1 "$display_file")"
  export DISPLAY
}

# For the cleanup: the server ends, if one was started.
stop_xvfb() {
  if [[ -n $xvfb_pid ]]; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
