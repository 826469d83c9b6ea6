#!/usr/bin/env bash
# A set saved under a typed name comes back in a second run of the editor:
# after the load the window shows, pixel for pixel, what the scripted PC
# shows for the same keys. Its export, assembled and linked with SDCC's Game
# Boy tools, gives back the saved file's set bytes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

for tool in sdasgb sdldgb od; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (sdasgb and sdldgb: package sdcc, see scripts/install-deps)"
done
need_frame_tools "$@"
start_xvfb
start_editor

# Edits, S, TILES in front of the offered ".QNL", Enter; Esc; a second run;
# L, TILES in front of ".QNL", Enter.
play_scenario loaded_set
expect_frame loaded_set
echo "PASS: the saved set is back after a restart and a load"

home=$work_dir/home
set_file=$home/TILES.QNL
[[ -f $set_file ]] || fail "the save did not write TILES.QNL"
size=$(stat -c %s "$set_file")
((size == 4138)) || fail "TILES.QNL has $size bytes, not 4138"

# X, TILES in front of the offered ".INC", Enter.
send_keys x
await_change 10 "$work_dir/loaded_set.ppm" "$work_dir/export_box.ppm"
send_keys T I L E S Return
await_change 10 "$work_dir/export_box.ppm" "$work_dir/exported.ppm"
await_file "$home/TILES.INC" 10

# The include file has only the label and the data; a wrapper gives it an
# area, and -a makes the label global as a program including it would.
asm_dir=$work_dir/asm
mkdir "$asm_dir"
cp "$home/TILES.INC" "$asm_dir/"
printf '\t.area\tTILES\n\t.include\t"TILES.INC"\n' >"$asm_dir/tiles.s"
(cd "$asm_dir" && sdasgb -a -o tiles.rel tiles.s && sdldgb -n -m -i -b TILES=0x4000 tiles.ihx tiles.rel) \
  >"$asm_dir/tools.log" 2>&1 || { cat "$asm_dir/tools.log" >&2; fail "the export did not assemble and link"; }

# The linked bytes from 0x4000 on, one hex byte a line, from the Intel hex;
# every record's checksum is checked, and nothing else may be in the image.
awk '
  function hex(s,   i, v) {
    v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
    return v
  }
  { sub(/\r$/, "") }
  !/^:([0-9A-Fa-f][0-9A-Fa-f])+$/ { bad = "not an Intel hex record: " $0; exit }
  {
    n = hex(substr($0, 2, 2)); address = hex(substr($0, 4, 4)); type = hex(substr($0, 8, 2))
    if (length($0) != 11 + 2 * n) { bad = "wrong record length: " $0; exit }
    sum = 0
    for (i = 0; i < n + 5; i++) sum += hex(substr($0, 2 + 2 * i, 2))
    if (sum % 256 != 0) { bad = "bad checksum: " $0; exit }
    if (type == 1) { ended = 1; next }
    if (type != 0) { bad = "unexpected record type: " $0; exit }
    for (i = 0; i < n; i++) {
      if ((address + i) in image) { bad = "address written twice: " address + i; exit }
      image[address + i] = tolower(substr($0, 10 + 2 * i, 2)); count++
    }
  }
  END {
    if (bad == "" && !ended) bad = "no end-of-file record"
    if (bad == "" && count != 4096) bad = "the image holds " count " bytes, not 4096"
    for (a = 16384; bad == "" && a < 16384 + 4096; a++) {
      if (!(a in image)) bad = "nothing at address " a
      else print image[a]
    }
    if (bad != "") { print bad > "/dev/stderr"; exit 1 }
  }' "$asm_dir/tiles.ihx" >"$asm_dir/linked.hex" || fail "the linker's Intel hex is not the set's image"
od -An -v -tx1 -j 42 -N 4096 "$set_file" | tr -s ' ' '\n' | sed '/^$/d' >"$asm_dir/saved.hex"
if ! cmp "$asm_dir/linked.hex" "$asm_dir/saved.hex" >&2; then
  fail "the linked export differs from the saved set (lines are byte offsets from 1)"
fi
echo "PASS: the export links to the saved file's set bytes"

# Neither the load nor the export left anything unsaved.
send_keys Escape
wait_for_exit 5
expect_goodbye
echo "PASS: Esc then ends the editor at once"
