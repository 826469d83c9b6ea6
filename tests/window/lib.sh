# Shared by the window tests: a private X server, the editor started in it as
# a user would start it, keys typed through XTEST, window captures, and a
# cleanup that leaves neither server nor editor behind whatever happens. The
# Wayland tests run weston inside that X server (start_weston) and the editor
# on weston.
#
# A test sources this file with the arguments ctest gives it:
#   QUARNEL_BIN DATA_DIR [SEND_CLOSE]
# shellcheck shell=bash

set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 QUARNEL_BIN DATA_DIR [SEND_CLOSE]" >&2
  exit 2
fi
QUARNEL_BIN=$1
# shellcheck disable=SC2034  # for the tests that open the sample files
DATA_DIR=$2
SEND_CLOSE=${3:-}
# The command line start_editor gives the editor, and on Wayland settings of
# its environment (NAME=VALUE).
editor_args=()
editor_env=()
# A command start_editor starts the editor through (a limit set by prlimit,
# say), the editor's command line after it.
editor_wrapper=()
# The directory start_editor starts the editor in.
editor_home=""
# Editors a test keeps running beside the one in editor_pid (two editors in
# one directory); the cleanup ends them too.
other_editor_pids=()

# Under the sanitizers (make test-asan) LeakSanitizer ends the editor's stderr
# with the suppressions it used; the tests read that stderr.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0

# xwd fails on a window partly off the screen: room for 960x600 and more.
# Full screen, on X or weston's output of the same size, the picture is 4x
# with black bars of 60 and 100 pixels: room for the pointer off the picture.
readonly SCREEN_GEOMETRY=1400x1000x24
readonly STARTUP_TIMEOUT_S=15

# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-window.XXXXXX")
editor_home=$work_dir/home
# Where start_editor sends the editor's stderr: the file the tests read, or
# a pipe of a test's own.
editor_stderr=$work_dir/stderr
editor_pid=""
editor_window=""
editor_status=""
weston_pid=""
# x11, or wayland once start_weston has run.
display_kind=x11
# The scale the window shows the frames at: 960x600 on X.
FRAME_SCALE=3
# Where the picture's top-left pixel is in the window (the bars around it).
PICTURE_LEFT=0
PICTURE_TOP=0

fail() {
  echo "FAIL: $*" >&2
  if [[ -n $editor_pid || -n $editor_status ]]; then
    echo "--- editor stdout:" >&2
    cat "$work_dir/stdout" >&2 2>/dev/null || true
    echo "--- editor stderr:" >&2
    cat "$work_dir/stderr" >&2 2>/dev/null || true
  fi
  exit 1
}

cleanup() {
  local pid
  for pid in "$editor_pid" "${other_editor_pids[@]}"; do
    [[ -n $pid ]] || continue
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n $weston_pid ]]; then
    kill -TERM "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$work_dir"
}
trap cleanup EXIT
# Turned into an ordinary exit so that the EXIT trap runs.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

for tool in Xvfb xdotool xwd xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[[ -x $QUARNEL_BIN ]] || fail "editor binary not found or not executable: $QUARNEL_BIN"

# --- Wayland: weston in the test's X server --------------------------------
# Weston's X11 backend shows its one output as an X window of 1400x1000 (SDL
# 2.26 crashes against its headless backend); its kiosk shell gives the
# editor that whole output and the keyboard focus: 4x, with bars of 60 and
# 100 pixels. Weston draws the pointer into its output, where the window
# tests capture it: they move it onto a bar first, where the editor's
# pointer is the arrow of a clear theme. Weston keeps drawing the pointer
# where it last was inside its window when the pointer leaves it. The window
# tests' keys and captures then go to weston's X window, and weston hands the
# keys to the editor as a compositor does.
readonly WESTON_SOCKET=quarnel-test

start_weston() {
  command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps)"
  # A CI shell has no runtime directory; Wayland wants one of mode 0700.
  runtime_dir=$work_dir/runtime
  mkdir -m 700 "$runtime_dir"
  # The session's cursor theme has an invisible arrow: weston draws the
  # pointer into its output, over the picture the tests compare.
  mkdir -p "$work_dir/icons/clear/cursors"
  # An Xcursor file: its header, one table entry, one 1x1 image all clear.
  {
    printf 'Xcur\020\0\0\0\0\0\001\0\001\0\0\0\002\0\375\377\001\0\0\0\034\0\0\0'
    printf '\044\0\0\0\002\0\375\377\001\0\0\0\001\0\0\0\001\0\0\0\001\0\0\0'
    printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  } >"$work_dir/icons/clear/cursors/left_ptr"
  XDG_RUNTIME_DIR=$runtime_dir weston --backend=x11-backend.so --shell=kiosk-shell.so \
    --width=1400 --height=1000 --use-pixman --socket="$WESTON_SOCKET" --idle-time=0 \
    --no-config --log="$work_dir/weston.log" >/dev/null 2>&1 &
  weston_pid=$!
  local deadline
  deadline=$(deadline_in "$STARTUP_TIMEOUT_S")
  editor_window=""
  while [[ ! -S $runtime_dir/$WESTON_SOCKET || -z $editor_window ]]; do
    kill -0 "$weston_pid" 2>/dev/null || { cat "$work_dir/weston.log" >&2; fail "weston did not start"; }
    before "$(now_s)" "$deadline" || fail "weston did not come up within ${STARTUP_TIMEOUT_S}s"
    sleep 0.05
    editor_window=$(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')
  done
  # In decimal, as xdotool gives window ids.
  editor_window=$((editor_window))
  # The X focus goes to weston's window now, before the editor is there, so
  # that send_keys never has to move it. Moved later, weston takes its editor's
  # keyboard focus away on the focus-out, and gives it back only when the
  # focus-in and its keymap notify come in one read of the X connection:
  # under load they can come apart, and every key typed after goes nowhere.
  until xdotool windowfocus --sync "$editor_window" 2>/dev/null; do
    before "$(now_s)" "$deadline" || fail "weston's window took no focus within ${STARTUP_TIMEOUT_S}s"
    sleep 0.05
  done
  display_kind=wayland
  FRAME_SCALE=4
  PICTURE_LEFT=60
  PICTURE_TOP=100
}

# Ends weston under the editor, as a compositor that crashes would.
stop_weston() {
  kill -KILL "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=""
}

# On Wayland the editor's window is not an X window: it is up once it has
# drawn into weston's output, which is black without it.
wait_for_wayland_window() {
  local deadline black=$work_dir/wayland_black.ppm shot=$work_dir/wayland_start.ppm
  [[ -x ${CAPTURE:-} ]] || fail "the Wayland tests need the capture helper (need_frame_tools)"
  { printf 'P6\n1400 1000\n255\n'; head -c $((1400 * 1000 * 3)) /dev/zero; } >"$black"
  deadline=$(deadline_in "$STARTUP_TIMEOUT_S")
  while :; do
    editor_running || { wait_for_exit 1; fail "the editor ended (code $editor_status) before showing a window"; }
    before "$(now_s)" "$deadline" || fail "the editor drew nothing on weston within ${STARTUP_TIMEOUT_S}s"
    grab "$shot"
    cmp -s "$black" "$shot" || return 0
    sleep 0.05
  done
}

# Starts the editor in a scratch directory of its own (editor_home), with
# editor_args, and waits for its window.
start_editor() {
  mkdir -p "$editor_home"
  if [[ $display_kind == wayland ]]; then
    # As a Wayland desktop starts it: no X display, SDL's own choice of
    # drivers unless editor_env names one.
    (cd "$editor_home" && unset DISPLAY SDL_VIDEODRIVER SDL_AUDIODRIVER &&
      export XDG_RUNTIME_DIR=$runtime_dir WAYLAND_DISPLAY=$WESTON_SOCKET \
        XCURSOR_PATH=$work_dir/icons XCURSOR_THEME=clear &&
      exec env "${editor_env[@]}" "${editor_wrapper[@]}" "$QUARNEL_BIN" "${editor_args[@]}" \
        >"$work_dir/stdout" 2>"$editor_stderr" </dev/null) &
    editor_pid=$!
    editor_status=""
    wait_for_wayland_window
    return
  fi
  # A user's desktop picks SDL's drivers itself.
  (cd "$editor_home" && unset SDL_VIDEODRIVER SDL_AUDIODRIVER &&
    exec "${editor_wrapper[@]}" "$QUARNEL_BIN" "${editor_args[@]}" >"$work_dir/stdout" \
      2>"$editor_stderr" </dev/null) &
  editor_pid=$!
  editor_window=""
  editor_status=""
  local deadline
  deadline=$(deadline_in "$STARTUP_TIMEOUT_S")
  # In short rounds, so that an editor that gives up early is told at once.
  while [[ -z $editor_window ]]; do
    editor_running || { wait_for_exit 1; fail "the editor ended (code $editor_status) before showing a window"; }
    before "$(now_s)" "$deadline" || fail "no window named Quarnel appeared within ${STARTUP_TIMEOUT_S}s"
    # This editor's own (another may be running), under any title it gives
    # itself.
    editor_window=$(timeout 1 xdotool search --sync --all --onlyvisible --pid "$editor_pid" \
      --name 'Quarnel' | head -n 1) || true
  done
}

editor_running() {
  local state
  state=$(awk '/^State:/ { print $2 }' "/proc/$editor_pid/status" 2>/dev/null) || return 1
  [[ -n $state && $state != Z ]]
}

# Waits up to $1 seconds for the editor to end; its exit code is then in
# editor_status.
wait_for_exit() {
  local deadline
  deadline=$(deadline_in "$1")
  while editor_running; do
    before "$(now_s)" "$deadline" || fail "the editor was still running after ${1}s"
    sleep 0.05
  done
  editor_status=0
  wait "$editor_pid" || editor_status=$?
  editor_pid=""
}

window_size() {
  xwininfo -id "$editor_window" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }'
}

# XTEST keys (Shift and the rest as a user types them) go to the window with
# the input focus; SDL takes it when its window is mapped, but make sure.
send_keys() {
  if [[ $(xdotool getwindowfocus) != "$editor_window" ]]; then
    xdotool windowfocus --sync "$editor_window"
  fi
  xdotool key --delay 20 "$@"
}

# Keys and the pointer's actions in the order given: xdotool key names as
# send_keys takes them, and, as expected_frames writes them,
# mousemove:X,Y (to the middle of the picture's pixel X,Y), mousedown:B,
# mouseup:B and click:B (B as xdotool numbers buttons: 1 left, 2 middle,
# 3 right, 4 and 5 the wheel away and toward the user).
send_input() {
  local word x y
  local -a keys=()
  for word in "$@"; do
    if [[ $word != *:* ]]; then
      keys+=("$word")
      continue
    fi
    ((${#keys[@]} == 0)) || send_keys "${keys[@]}"
    keys=()
    case $word in
      mousemove:*)
        IFS=, read -r x y <<<"${word#mousemove:}"
        xdotool mousemove --window "$editor_window" \
          $((PICTURE_LEFT + x * FRAME_SCALE + FRAME_SCALE / 2)) \
          $((PICTURE_TOP + y * FRAME_SCALE + FRAME_SCALE / 2))
        ;;
      mousedown:* | mouseup:* | click:*) xdotool "${word%%:*}" "${word#*:}" ;;
      *) fail "no such input: $word" ;;
    esac
    # XTEST's events reach the editor in order; a moment for SDL to see the
    # pointer where it now is before the next button.
    sleep 0.02
  done
  ((${#keys[@]} == 0)) || send_keys "${keys[@]}"
}

# Moves the pointer off the picture, onto the left bar of the full screen.
pointer_away() {
  xdotool mousemove --window "$editor_window" 20 500
}

need_send_close() {
  [[ -x $SEND_CLOSE ]] || fail "send_close helper not found: '${SEND_CLOSE}' (it needs libx11-dev at build time)"
}

# What the window manager sends when the close button is clicked.
send_close_request() {
  need_send_close
  "$SEND_CLOSE" "$editor_window" || fail "could not send the close request"
}

# Writes the window's contents as an xwd file.
capture() {
  xwd -silent -id "$editor_window" -out "$1" || fail "could not capture the window"
}

# Waits up to $2 seconds until two captures in a row by the command $1 are
# equal, so that the editor has drawn all its answer to the last keys; the
# capture is left in $3.
until_still() {
  local grabber=$1 deadline previous=$work_dir/still.$1
  deadline=$(deadline_in "$2")
  "$grabber" "$previous"
  while :; do
    sleep 0.05
    "$grabber" "$3"
    cmp -s "$previous" "$3" && return 0
    before "$(now_s)" "$deadline" || fail "the window kept changing for ${2}s"
    mv "$3" "$previous"
  done
}

# The same, in xwd files; the capture is left in $2.
wait_until_still() { until_still capture "$@"; }

# The editor's whole output at a normal end.
expect_goodbye() {
  ((editor_status == 0)) || fail "the editor exited with code $editor_status, not 0"
  local expected=$work_dir/expected_stdout
  printf '%s\n' "Quarnel - Game Boy char set editor by Morva" "Thank you for using Quarnel." >"$expected"
  diff -u "$expected" "$work_dir/stdout" >&2 || fail "the editor's output is not the two expected lines"
}

# --- Frames: the window's pixels against the scripted PC's -------------------
# Tests that compare pictures call this with their own arguments: ctest gives
# them the capture helper and expected_frames as the fourth and fifth.
need_frame_tools() {
  CAPTURE=${4:-}
  EXPECTED_FRAMES=${5:-}
  [[ -x $CAPTURE ]] || fail "capture helper not found: '${CAPTURE}' (it needs libx11-dev at build time)"
  [[ -x $EXPECTED_FRAMES ]] || fail "expected_frames not found: '${EXPECTED_FRAMES}'"
  # Outside work_dir, which goes at the end: a failed comparison keeps both
  # pictures here.
  failure_dir=${QUARNEL_WINDOW_FAILURES:-$PWD/window_failures}
}

# Writes the window's pixels as a binary PPM. Weston draws the pointer into
# its output, so on Wayland it is moved off the picture first (start_weston).
grab() {
  [[ $display_kind != wayland ]] || pointer_away
  "$CAPTURE" "$editor_window" "$1" || fail "could not capture the window"
}

# Waits up to $1 seconds until two captures in a row are equal, as binary
# PPM; the capture is left in $2.
settle() { until_still grab "$@"; }

# Waits up to $1 seconds for the window to differ from the capture $2, then
# for it to settle; the capture is left in $3. For keys that surely change
# the picture: two equal captures taken before the editor got to them would
# otherwise pass for its answer.
await_change() {
  local deadline
  deadline=$(deadline_in "$1")
  grab "$3"
  while cmp -s "$2" "$3"; do
    before "$(now_s)" "$deadline" || fail "the window did not change within ${1}s"
    sleep 0.02
    grab "$3"
  done
  settle "$1" "$3"
}

# The first picture of an editor just started, left in $2. SDL maps the
# window black before the editor has drawn anything into it.
settle_started() {
  local black=$work_dir/black.ppm
  if [[ ! -f $black ]]; then
    local size
    size=$(window_size)
    { printf 'P6\n%s %s\n255\n' "${size%x*}" "${size#*x}"; head -c $((${size%x*} * ${size#*x} * 3)) /dev/zero; } >"$black"
  fi
  await_change "$1" "$black" "$2"
}

# Types scenario $1's keys into the running editor phase by phase, as
# expected_frames lists them, each phase once the last one's picture has
# settled; the settled picture is left in $work_dir/$1.ppm. With $2, the
# editor has already been through scenario $2, whose phases $1's begin with,
# and only the rest is typed. A phase after which the scenario says
# "restart" ends the editor, which is then started again in the same place.
play_scenario() {
  local name=$1 from=${2:-} listed shown=$work_dir/$1.ppm
  local -a phases=() played=()
  listed=$("$EXPECTED_FRAMES" --keys "$name") || fail "no scenario $name"
  [[ -z $listed ]] || mapfile -t phases <<<"$listed"
  if [[ -n $from ]]; then
    listed=$("$EXPECTED_FRAMES" --keys "$from") || fail "no scenario $from"
    [[ -z $listed ]] || mapfile -t played <<<"$listed"
    local i
    for i in "${!played[@]}"; do
      [[ ${phases[i]:-} == "${played[i]}" ]] || fail "scenario $name does not begin as $from does"
    done
    cp "$work_dir/$from.ppm" "$shown"
  else
    settle_started 10 "$shown"
  fi
  local at keys next=$work_dir/next.ppm
  for ((at = ${#played[@]}; at < ${#phases[@]}; at++)); do
    [[ ${phases[at]} != restart ]] || continue
    read -ra keys <<<"${phases[at]}"
    send_input "${keys[@]}"
    if [[ ${phases[at + 1]:-} == restart ]]; then
      wait_for_exit 5
      expect_goodbye
      start_editor
      settle_started 10 "$shown"
    else
      await_change 10 "$shown" "$next"
      mv "$next" "$shown"
    fi
  done
}

# The capture $2 (by default the one play_scenario left) against the stored
# frame of scenario $1 at FRAME_SCALE and PICTURE_LEFT/TOP, black around it,
# every pixel of it.
expect_frame() {
  local name=$1 capture=${2:-$work_dir/$1.ppm}
  local frame=$DATA_DIR/window/$name.pgm expected=$work_dir/expected.ppm
  [[ -f $frame ]] || fail "no stored frame $frame"
  rm -f "$expected"
  if ! "$EXPECTED_FRAMES" --scale "$FRAME_SCALE" --at "$PICTURE_LEFT,$PICTURE_TOP" \
    --compare "$frame" "$capture" "$expected"; then
    local test_name
    test_name=$(basename "$0" .sh)
    mkdir -p "$failure_dir"
    cp "$capture" "$failure_dir/$test_name-$name-window.ppm"
    [[ ! -f $expected ]] || cp "$expected" "$failure_dir/$test_name-$name-expected.ppm"
    fail "the window does not show the frame $name; both pictures are in $failure_dir"
  fi
}

# Esc over the screen captured in $1: the exit question, exactly as the
# scripted PC draws it (the stored frame $2, exit_question unless given),
# then Y ends the editor with its two lines and exit code 0.
leave_through_exit_question() {
  local asked=$work_dir/exit_asked.ppm
  send_keys Escape
  await_change 10 "$1" "$asked"
  expect_frame "${2:-exit_question}" "$asked"
  send_keys y
  wait_for_exit 5
  expect_goodbye
}

# --- Keys and files awaited ----------------------------------------------------

# Keys whose answer surely changes the window; returns once it is shown, the
# capture left in $work_dir/after_keys.ppm. Needs the frame tools.
type_keys() {
  local before=$work_dir/before_keys.ppm
  grab "$before"
  send_keys "$@"
  await_change 10 "$before" "$work_dir/after_keys.ppm"
}

# Waits up to $1 seconds until the command $3... succeeds; else fails,
# saying $2.
await_true() {
  local seconds=$1 failure=$2 deadline
  shift 2
  deadline=$(deadline_in "$seconds")
  until "$@"; do
    before "$(now_s)" "$deadline" || fail "$failure"
    sleep 0.05
  done
}

# Waits up to $2 seconds for file $1 to exist.
await_file() { await_true "$2" "no $(basename "$1") within ${2}s" test -f "$1"; }

# Waits up to $2 seconds until file $1 is gone.
await_gone() { await_true "$2" "$(basename "$1") is still there after ${2}s" test ! -e "$1"; }

# Waits up to $3 seconds until file $1 holds exactly the bytes of file $2.
await_bytes() {
  local deadline
  deadline=$(deadline_in "$3")
  until cmp -s "$1" "$2"; do
    before "$(now_s)" "$deadline" ||
      fail "$(basename "$1") does not hold the bytes of $(basename "$2") after ${3}s ($(stat -c %s "$1" 2>/dev/null || echo no) bytes)"
    sleep 0.05
  done
}

# Waits up to $3 seconds until file $1 holds other bytes than file $2: a
# save over it has been written (atomically: the new bytes come whole).
await_new_bytes() {
  await_true "$3" "$(basename "$1") still holds the bytes of $(basename "$2") after ${3}s" \
    holds_other_bytes "$1" "$2"
}
holds_other_bytes() { [[ -f $1 ]] && ! cmp -s "$1" "$2"; }

# --- What the editor waits in -------------------------------------------------
# The SDL layer waits for a key in poll() on the display's connection and its
# signal pipe: with no timeout when nothing is due, with one while the
# recovery copy is due. /proc/PID/syscall shows the main thread's call, read
# by this shell itself, which started the editor: where ptrace is
# restricted, only an ancestor of the editor may read it. The numbers are
# x86-64's.
readonly POLL_SYSCALL=7 PPOLL_SYSCALL=271

# Sets editor_wait to what the editor's main thread is in: "untimed" (a poll
# with no timeout), "timed" (a poll on two descriptors with one: the wait
# for a key until the copy is due) or "busy" (running, or anything else).
read_editor_wait() {
  local number count timeout _
  read -r number _ count timeout _ <"/proc/$editor_pid/syscall" ||
    fail "cannot read /proc/$editor_pid/syscall (it takes the right to trace the editor)"
  editor_wait=busy
  if [[ $number == "$POLL_SYSCALL" ]]; then
    # poll's timeout is an int: -1 fills only the register's low half.
    if (((timeout & 0xFFFFFFFF) == 0xFFFFFFFF)); then
      editor_wait=untimed
    elif ((count == 2)); then
      editor_wait=timed
    fi
  elif [[ $number == "$PPOLL_SYSCALL" ]]; then
    if ((timeout == 0)); then
      editor_wait=untimed
    elif ((count == 2)); then
      editor_wait=timed
    fi
  fi
}

# Waits up to $1 seconds until the editor waits for a key with nothing due:
# every key that reached it handled, and the recovery copy, if one was due,
# written.
await_settled() {
  local deadline
  deadline=$(deadline_in "$1")
  read_editor_wait
  until [[ $editor_wait == untimed ]]; do
    before "$(now_s)" "$deadline" || fail "the editor did not settle in its wait for a key within ${1}s"
    sleep 0.02
    read_editor_wait
  done
}

# SIGSTOP; returns once the editor is stopped.
stop_editor() {
  local deadline state=""
  kill -STOP "$editor_pid"
  deadline=$(deadline_in 10)
  until [[ $state == T ]]; do
    before "$(now_s)" "$deadline" || fail "the editor did not stop within 10s"
    state=$(awk '/^State:/ { print $2 }' "/proc/$editor_pid/status")
  done
}

# The editor's stderr is one line, matched whole by the extended regular
# expression $1; on Wayland the lines SDL's decorations library writes at the
# start are left out.
expect_stderr_line() {
  local said
  said=$(grep -v -e "^Couldn't open plugin directory" -e '^No plugins found' "$work_dir/stderr") || true
  if [[ $(wc -l <<<"$said") != 1 ]] || ! grep -Eqx -- "$1" <<<"$said"; then
    echo "--- expected one line matching: $1" >&2
    fail "the editor's stderr is not the one expected line"
  fi
}

# --- The recovery copy ------------------------------------------------------------
# The keys of the recovery tests: a first edit (exit_question's, whose stored
# frame shows the question Esc then brings) and more edits after it.
readonly RECOVERY_FIRST_EDIT=(4)
readonly RECOVERY_MORE_EDITS=(Right 3 Right 2 Down 4 Left space N)

# The first and the more edits, their copy awaited until it holds file $1
# (the set never saved): every key taken. Then saved as TILES.QNL, which
# holds the same set, and the copy gone with the save.
edit_then_save() {
  send_keys "${RECOVERY_FIRST_EDIT[@]}" "${RECOVERY_MORE_EDITS[@]}"
  await_bytes "$editor_home/~QUARNEL.QNL" "$1" 10
  type_keys S
  type_keys T I L E S Return
  # The save removes the copy once it has written the file.
  await_gone "$editor_home/~QUARNEL.QNL" 10
  cmp "$editor_home/TILES.QNL" "$1" >&2 || fail "the save did not write the edited set"
}

# The copy holds file $1; none when $1 is empty.
copy_holds() {
  if [[ -z $1 ]]; then
    [[ ! -e $editor_home/~QUARNEL.QNL ]]
  else
    cmp -s "$editor_home/~QUARNEL.QNL" "$1"
  fi
}

# One more edit, and the fault command $1 before its copy is due: file $2
# is what the copy holds ("" for none); Space, which toggles the dot under
# the pixel cursor, makes the work file $3's set, and again file $4's, and
# so on. Sets fault_copy to the file the copy must then hold.
#
# A copy holding the edit after the fault must be the fault's own write, not
# the one due a second after the edit, even where the machine is slow enough
# to let that second pass first. So the fault comes while the editor is
# stopped (SIGSTOP) inside its wait for that second (its poll with a
# timeout: /proc shows a stopped process's call) and the copy is still as it
# was: stopped, the editor cannot reach its deadline; continued, it takes
# the signal (the handler runs first) or reads the broken connection right
# after its poll returns, before it looks at the clock again. Where the
# second passed first, the copy holds the edit, and another Space makes the
# work differ from it again. Space is one key: a change in the window says
# the editor has taken it.
fault_while_copy_lags() {
  local fault=$1 held=$2 odd=$3 even=$4 edited spaces deadline
  for ((spaces = 1; spaces <= 5; spaces++)); do
    edited=$odd
    ((spaces % 2)) || edited=$even
    type_keys space
    deadline=$(deadline_in 10)
    while :; do
      stop_editor
      read_editor_wait
      if [[ $editor_wait == timed ]] && copy_holds "$held"; then
        "$fault"
        kill -CONT "$editor_pid"
        # shellcheck disable=SC2034  # for the test that called
        fault_copy=$edited
        return 0
      fi
      kill -CONT "$editor_pid"
      copy_holds "$edited" && break
      before "$(now_s)" "$deadline" ||
        fail "the editor was not found waiting for the copy's second within 10s (it was $editor_wait)"
      sleep 0.01
    done
    echo "note: the copy's second passed before the editor was stopped; one more Space" >&2
    held=$edited
  done
  fail "the copy fell due before the editor could be stopped, five edits in a row"
}

# After the display ($1: what went away) was lost under unsaved work: exit
# code 1, nothing on stdout, the one stderr line naming ~QUARNEL.QNL, and the
# copy holding the bytes of file $2.
expect_lost_with_copy() {
  wait_for_exit 5
  ((editor_status == 1)) || fail "after the $1 died: exit code $editor_status, not 1"
  [[ ! -s $work_dir/stdout ]] || fail "after the $1 died the editor said goodbye as at a normal end"
  expect_stderr_line 'Quarnel lost its connection to the display: [^;]*[[:alnum:]][^;]*; unsaved work is in ~QUARNEL\.QNL'
  cmp "$editor_home/~QUARNEL.QNL" "$2" >&2 || fail "after the $1 died the copy is not the edited set and its name"
}
