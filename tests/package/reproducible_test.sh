#!/usr/bin/env bash
# The package is reproducible: built twice more by packaging/build-deb, in two
# folders of different names and at different times, both packages (quarnel
# and quarnel-dbgsym) are byte for byte the ones `make deb` made in
# BUILD_DIR. On a difference, the files that differ are named. Builds twice,
# so it runs in `make test-package`, not in `make test`. (Folder names
# without blanks: Debian's build flags map the build path with one option,
# which a blank would split.)
#
# Usage: reproducible_test.sh BUILD_DIR
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-reproducible.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

shopt -s nullglob
made=("$build_dir"/quarnel_*.deb "$build_dir"/quarnel-dbgsym_*.deb)
((${#made[@]} == 2)) || fail "no quarnel and quarnel-dbgsym package in $build_dir: make deb first"

# Where two packages differ: their file lists, then each file's bytes.
explain() {
  local a=$1 b=$2
  diff <(dpkg-deb -c "$a" | awk '{ print $1, $2, $3, $4, $5, $6 }') \
    <(dpkg-deb -c "$b" | awk '{ print $1, $2, $3, $4, $5, $6 }') >&2 || true
  rm -rf "$work_dir/a" "$work_dir/b"
  dpkg-deb -R "$a" "$work_dir/a"
  dpkg-deb -R "$b" "$work_dir/b"
  diff -r "$work_dir/a" "$work_dir/b" >&2 || true
}

for folder in first second-folder-with-a-longer-name; do
  out=$work_dir/$folder
  "$source_dir/packaging/build-deb" "$out" "$source_dir" >/dev/null ||
    fail "the build in '$folder' failed"
  for deb in "${made[@]}"; do
    again=$out/$(basename "$deb")
    [[ -f $again ]] || fail "the build in '$folder' made no $(basename "$deb")"
    if ! cmp -s "$deb" "$again"; then
      explain "$deb" "$again"
      fail "$(basename "$deb") built in '$folder' differs from the one in $build_dir"
    fi
  done
done
echo "PASS: two more builds in two folders give the same packages, byte for byte"
