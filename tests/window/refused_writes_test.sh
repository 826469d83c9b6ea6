#!/usr/bin/env bash
# Writes the kernel refuses, in the real editor: they fail as on a full disk
# and never end it.
#
# Past the file-size limit (ulimit -f 4: 4,096 bytes, less than a set file's
# 4,138) the recovery copy a second after an edit fails with one stderr line
# naming it and EFBIG, a save fails with the usual status line, and neither
# leaves a temporary behind; the editor goes on, and Esc and Y end it as
# ever. With stderr a pipe whose reader has gone, a line the editor has to
# say (the failed copy's) is lost and nothing else changes: it goes on and
# ends normally.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v prlimit >/dev/null || fail "prlimit is not installed (package util-linux)"
need_frame_tools "$@"
start_xvfb

readonly COPY='~QUARNEL.QNL'

# A directory of its own for the next editor.
fresh_home() {
  editor_home=$work_dir/$1
  mkdir "$editor_home"
}

# The editor runs, or else the test fails saying how it ended, after $1.
expect_running() {
  editor_running && return 0
  wait_for_exit 1
  fail "the editor ended with exit code $editor_status after $1"
}

# Waits up to $1 seconds until the editor waits for a key with nothing due
# (the copy tried); fails at once if it ends instead.
await_settled_alive() {
  local deadline
  deadline=$(deadline_in "$1")
  while :; do
    expect_running "$2"
    read_editor_wait
    [[ $editor_wait != untimed ]] || return 0
    before "$(now_s)" "$deadline" || fail "the editor did not settle within ${1}s after $2"
    sleep 0.02
  done
}

# --- Past the file-size limit ----------------------------------------------------
fresh_home limited
editor_wrapper=(prlimit --fsize=4096)
start_editor
editor_wrapper=()
settle_started 10 "$work_dir/started.ppm"
type_keys "${RECOVERY_FIRST_EDIT[@]}"
readonly COPY_FAILED='Quarnel: could not keep unsaved work in ~QUARNEL\.QNL: File too large'
copy_reported() {
  expect_running "the copy's write past the limit"
  grep -Eqx -- "$COPY_FAILED" "$work_dir/stderr"
}
await_true 10 "no line about the failed copy on stderr: $(cat "$work_dir/stderr")" copy_reported
await_settled_alive 10 "the copy's write past the limit"
left=$(find "$editor_home" -mindepth 1 -printf '%f ')
[[ -z $left ]] || fail "after the failed copy the directory holds $left"
echo "PASS: past the file-size limit the copy fails with one line naming it, and leaves nothing"

# The save's own file box, a name, Enter: the write fails, the status line
# says so as for any save that comes to nothing.
type_keys S
type_keys T I L E S Return
expect_running "a save past the limit"
expect_frame save_failed "$work_dir/after_keys.ppm"
await_settled_alive 10 "a save past the limit"
left=$(find "$editor_home" -mindepth 1 -printf '%f ')
[[ -z $left ]] || fail "after the failed save the directory holds $left"
# Unsaved work still: Esc asks first. The copy is tried once more before the
# question, and its failure is not said again.
leave_through_exit_question "$work_dir/after_keys.ppm" save_failed_exit_question
expect_stderr_line "$COPY_FAILED"
left=$(find "$editor_home" -mindepth 1 -printf '%f ')
[[ -z $left ]] || fail "at the end the directory holds $left"
echo "PASS: past the file-size limit a save fails as on a full disk, and the editor goes on"

# --- Stderr a pipe with no reader ------------------------------------------------
# A copy left by an earlier run makes the editor say one line at its start:
# the reader, head, takes that one and is gone. The copy then fails in a
# directory removed under the editor, and its line meets the pipe with
# nobody left to read it.
fresh_home closed_pipe
head -c 4138 /dev/zero >"$editor_home/$COPY"
pipe=$work_dir/stderr_pipe
mkfifo "$pipe"
head -n 1 <"$pipe" >"$work_dir/first_line" &
reader_pid=$!
editor_stderr=$pipe
start_editor
editor_stderr=$work_dir/stderr
wait "$reader_pid" || fail "the reader of the editor's stderr failed"
grep -Fqx "Quarnel: unsaved work from an earlier run, on a set never saved, is in ~QUARNEL-1.QNL; L loads it." \
  "$work_dir/first_line" || fail "the first stderr line is not the kept copy's: $(cat "$work_dir/first_line")"
rm "$pipe"
settle_started 10 "$work_dir/started.ppm"
rm -r "$editor_home"
type_keys "${RECOVERY_FIRST_EDIT[@]}"
await_settled_alive 10 "the failed copy's line into a pipe with no reader"
leave_through_exit_question "$work_dir/after_keys.ppm"
echo "PASS: a stderr line into a pipe with no reader is lost, and nothing else changes"
