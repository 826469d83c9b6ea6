#!/usr/bin/env bash
# The recovery copy of unsaved work, ~QUARNEL.QNL, in the real editor: it
# holds exactly the set file a save of the same work writes (and then the name
# the work belongs to), it outlives SIGKILL, it is written at once when the X
# server goes away or the terminal hangs up (one stderr line naming it, exit
# code 1), and before the exit question a SIGTERM brings; a save, and Esc
# then Y, leave none. The next start keeps a copy left behind as
# ~QUARNEL-1.QNL and says so on stderr and in the window's title, the screen
# as ever; two editors in one directory keep a copy each.
#
# The expected set files come from saves of the same keys in a run of their
# own. Every wait for the editor has a deadline: a copy is awaited until it
# holds the expected bytes, a key until the window shows its answer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v xprop >/dev/null || fail "xprop is not installed (package x11-utils, see scripts/install-deps)"
need_frame_tools "$@"
start_xvfb

readonly COPY='~QUARNEL.QNL'
readonly KEPT='~QUARNEL-1.QNL'
expected=$work_dir/expected
mkdir "$expected"

# A directory of its own for the next editor.
fresh_home() {
  editor_home=$work_dir/$1
  mkdir "$editor_home"
}

expect_no_copy() {
  local left
  left=$(find "$editor_home" -maxdepth 1 -name '~QUARNEL*' -printf '%f ')
  [[ -z $left ]] || fail "$1, but the directory holds $left"
}

# --- The expected files: saves of the same work --------------------------------
# The first edit, S, TILES in front of the offered ".QNL", Enter; the copy
# the edit made first must be gone with the save. Then the more edits, S and
# Enter on the offered TILES.QNL, Y to replace it; then Space (the dot under
# the pixel cursor toggled), saved over it the same way. A save removes the
# copy once it has written the file, so the copy's going says the save is
# done. Before S the editor has taken every edit: it waits with nothing
# due once their copy is written.
fresh_home saves
start_editor
settle_started 10 "$work_dir/started.ppm"
type_keys "${RECOVERY_FIRST_EDIT[@]}"
await_file "$editor_home/$COPY" 10
type_keys S
type_keys T I L E S Return
await_gone "$editor_home/$COPY" 10
[[ -f $editor_home/TILES.QNL ]] || fail "the save did not write TILES.QNL"
expect_no_copy "after a save"
cp "$editor_home/TILES.QNL" "$expected/first.QNL"
type_keys "${RECOVERY_MORE_EDITS[@]}"
await_file "$editor_home/$COPY" 10
await_settled 10
type_keys S
type_keys Return
type_keys y
await_new_bytes "$editor_home/TILES.QNL" "$expected/first.QNL" 10
cp "$editor_home/TILES.QNL" "$expected/more.QNL"
# The copy of the more edits is gone with the save too.
await_gone "$editor_home/$COPY" 10
expect_no_copy "after saving over TILES.QNL"
type_keys space
type_keys S
type_keys Return
type_keys y
await_new_bytes "$editor_home/TILES.QNL" "$expected/more.QNL" 10
cp "$editor_home/TILES.QNL" "$expected/toggled.QNL"
cmp -s "$expected/first.QNL" "$expected/toggled.QNL" && fail "Space gave back the first edit's set"
await_gone "$editor_home/$COPY" 10
expect_no_copy "after saving over TILES.QNL again"
send_keys Escape
wait_for_exit 5
expect_goodbye
echo "PASS: an edit makes a copy, and a save leaves none"

# --- SIGKILL ---------------------------------------------------------------------
fresh_home killed
start_editor
settle_started 10 "$work_dir/started.ppm"
send_keys "${RECOVERY_FIRST_EDIT[@]}" "${RECOVERY_MORE_EDITS[@]}"
# Never saved: nothing follows the set.
await_bytes "$editor_home/$COPY" "$expected/more.QNL" 10
kill -KILL "$editor_pid"
wait "$editor_pid" 2>/dev/null || true
editor_pid=""
cmp "$editor_home/$COPY" "$expected/more.QNL" >&2 || fail "SIGKILL changed the copy"
echo "PASS: the copy holds the saved file's exact bytes and outlives SIGKILL"

# --- The next start keeps what a run left behind -------------------------------
# The copy of a set never saved (from the SIGKILL), and one of a set saved as
# TILES.QNL.
fresh_home named
printf 'TILES.QNL' | cat "$expected/more.QNL" - >"$editor_home/$COPY"
for home in killed named; do
  editor_home=$work_dir/$home
  cp "$editor_home/$COPY" "$work_dir/left.QNL"
  on="a set never saved"
  [[ $home == killed ]] || on='TILES\.QNL'
  start_editor
  settle_started 10 "$work_dir/$home.ppm"
  expect_frame startup "$work_dir/$home.ppm"
  title="Quarnel - unsaved work from an earlier run is in $KEPT"
  deadline=$(deadline_in 10)
  until [[ $(xprop -id "$editor_window" _NET_WM_NAME) == "_NET_WM_NAME(UTF8_STRING) = \"$title\"" &&
    $(xprop -id "$editor_window" WM_NAME) == "WM_NAME(STRING) = \"$title\"" ]]; do
    before "$(now_s)" "$deadline" || fail "$home: the window's title is not \"$title\": $(xprop -id "$editor_window" _NET_WM_NAME WM_NAME)"
    sleep 0.05
  done
  [[ ! -e $editor_home/$COPY ]] || fail "$home: $COPY is still there"
  cmp "$editor_home/$KEPT" "$work_dir/left.QNL" >&2 || fail "$home: $KEPT is not the copy left behind"
  # Nothing unsaved: Esc ends the editor at once, and the kept copy stays.
  send_keys Escape
  wait_for_exit 5
  expect_goodbye
  expect_stderr_line "Quarnel: unsaved work from an earlier run, on $on, is in ~QUARNEL-1\.QNL; L loads it\."
  cmp -s "$editor_home/$KEPT" "$work_dir/left.QNL" || fail "$home: $KEPT changed at the end"
  [[ ! -e $editor_home/$COPY ]] || fail "$home: a new $COPY at the end"
done
echo "PASS: a copy left behind is kept as $KEPT, said on stderr and in the title; the screen is the usual one"

# --- SIGTERM, then Esc and Y ---------------------------------------------------
# The signal comes as Esc while the copy is not due yet: the question must not
# be shown before the copy is written.
fresh_home term
start_editor
settle_started 10 "$work_dir/started.ppm"
type_keys "${RECOVERY_FIRST_EDIT[@]}"
kill -TERM "$editor_pid"
await_change 10 "$work_dir/after_keys.ppm" "$work_dir/term_asked.ppm"
cmp "$editor_home/$COPY" "$expected/first.QNL" >&2 || fail "the copy is not the edited set while SIGTERM's question is shown"
expect_frame exit_question "$work_dir/term_asked.ppm"
send_keys n
await_change 10 "$work_dir/term_asked.ppm" "$work_dir/term_no.ppm"
expect_frame after_exit_no "$work_dir/term_no.ppm"
cmp -s "$editor_home/$COPY" "$expected/first.QNL" || fail "N changed the copy"
leave_through_exit_question "$work_dir/term_no.ppm"
expect_no_copy "after Esc and Y"
echo "PASS: SIGTERM writes the copy before it asks; Esc and Y leave no copy"

# --- SIGHUP --------------------------------------------------------------------
# The copy holds the edits; one more is shown, not yet copied, when the
# hang-up comes (fault_while_copy_lags).
fresh_home hung_up
start_editor
settle_started 10 "$work_dir/started.ppm"
send_keys "${RECOVERY_FIRST_EDIT[@]}" "${RECOVERY_MORE_EDITS[@]}"
await_bytes "$editor_home/$COPY" "$expected/more.QNL" 10
hang_up() { kill -HUP "$editor_pid"; }
fault_while_copy_lags hang_up "$expected/more.QNL" "$expected/toggled.QNL" "$expected/more.QNL"
wait_for_exit 5
((editor_status == 1)) || fail "after SIGHUP: exit code $editor_status, not 1"
[[ ! -s $work_dir/stdout ]] || fail "after SIGHUP the editor said goodbye as at a normal end"
expect_stderr_line 'Quarnel was hung up \(SIGHUP\); unsaved work is in ~QUARNEL\.QNL'
cmp "$editor_home/$COPY" "$fault_copy" >&2 || fail "after SIGHUP the copy is not the edited set"
echo "PASS: SIGHUP writes the copy at once, names it on stderr and ends with exit code 1"

# --- Two editors in one directory ----------------------------------------------
fresh_home two
start_editor
settle_started 10 "$work_dir/started.ppm"
send_keys "${RECOVERY_FIRST_EDIT[@]}"
await_bytes "$editor_home/$COPY" "$expected/first.QNL" 10
first_pid=$editor_pid
other_editor_pids+=("$first_pid")
start_editor
settle_started 10 "$work_dir/started.ppm"
send_keys "${RECOVERY_FIRST_EDIT[@]}" "${RECOVERY_MORE_EDITS[@]}"
await_bytes "$editor_home/$KEPT" "$expected/more.QNL" 10
cmp "$editor_home/$COPY" "$expected/first.QNL" >&2 || fail "the second editor changed the first one's copy"
kill -0 "$first_pid" || fail "the first editor ended"
[[ ! -s $work_dir/stderr ]] || fail "the second editor said something: $(cat "$work_dir/stderr")"
echo "PASS: two editors in one directory keep a copy each"
kill -KILL "$first_pid" "$editor_pid"
wait "$first_pid" "$editor_pid" 2>/dev/null || true
editor_pid=""
other_editor_pids=()

# --- The X server goes away ------------------------------------------------------
# Saved as TILES.QNL, then edited: the copy falls due a second later, and the
# server dies before (fault_while_copy_lags).
fresh_home lost
start_editor
settle_started 10 "$work_dir/started.ppm"
edit_then_save "$expected/more.QNL"
for set in more toggled; do
  printf 'TILES.QNL' | cat "$expected/$set.QNL" - >"$expected/${set}_named.QNL"
done
lose_x() {
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
fault_while_copy_lags lose_x "" "$expected/toggled_named.QNL" "$expected/more_named.QNL"
expect_lost_with_copy "X server" "$fault_copy"
echo "PASS: a lost X server: the copy at once, with the name, one stderr line, exit code 1"
