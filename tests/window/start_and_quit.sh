# The editor's shortest run, shared by the window test of it and the package
# test: started, its 960x600 window, Esc on the fresh, unchanged set, and its
# end at once with exit code 0 and its greeting and farewell on stdout.
# Sourced after lib.sh, whose helpers it uses; editor_args says how the
# editor is started.
# shellcheck shell=bash

# shellcheck disable=SC2154  # work_dir is lib.sh's
start_and_quit_on_esc() {
  start_editor
  local size
  size=$(window_size)
  [[ $size == 960x600 ]] || fail "the window is $size, not 960x600"
  wait_until_still 10 "$work_dir/started.xwd"
  send_keys Escape
  wait_for_exit 5
  expect_goodbye
}
