# Shared by the toolchain tests: a scratch directory removed whatever
# happens, a random set, and failure with the evidence kept in view.
# shellcheck shell=bash

set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 QUARNEL_CONVERT_BIN BUILD_DIR" >&2
  exit 2
fi
# Made absolute: the tests work in a directory of their own.
CONVERT=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck disable=SC2034  # for the tests that look at the build itself
BUILD_DIR=$(cd "$2" && pwd)

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-convert-tool.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT
cd "$work_dir"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# scripts/install-deps installs every tool the tests use, so a missing one
# is a fault of the set-up, not a reason to pass.
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
  done
}

# 4,096 random bytes as raw tiles, and the same set as a set file, so every
# byte value is likely and any misplaced byte shows.
make_random_set() {
  head -c 4096 /dev/urandom >expected.2bpp
  "$CONVERT" expected.2bpp set.qnl >/dev/null || fail "could not make the set file"
}

# The 4,096 bytes at ADDRESS of a flat binary, compared with the set.
compare_at() {
  local binary=$1 address=$2 what=$3
  tail -c +$((address + 1)) "$binary" | head -c 4096 >got.bin
  cmp got.bin expected.2bpp || fail "$what does not hold the set's bytes"
}

# The address of SYMBOL in an sdld map file.
symbol_address() {
  local map=$1 symbol=$2 address
  address=$(awk -v s="$symbol" '$2 == s { print $1; exit }' "$map")
  [[ -n $address ]] || fail "$symbol is not in $map"
  echo $((16#$address))
}
