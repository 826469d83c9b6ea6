#!/usr/bin/env bash
# The editor's include file assembled for real: SDCC's Game Boy assembler
# takes it inside an area, the linker places it, and the bytes under the
# label "charset" are the set's.
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh"
need sdasgb sdldgb makebin

make_random_set
"$CONVERT" set.qnl tiles.inc || fail "could not write the include file"
cat >wrap.s <<'ASM'
	.module wrap
	.area _CODE
	.globl charset
	.include "tiles.inc"
ASM
sdasgb -o wrap.rel wrap.s || fail "sdasgb refused the include file"
sdldgb -n -m -i -b _CODE=0x0200 wrap.ihx wrap.rel || fail "sdldgb could not link"
makebin -p wrap.ihx wrap.gb || fail "makebin could not read the link output"
compare_at wrap.gb "$(symbol_address wrap.map charset)" "the assembled include file"
echo "PASS: the include file assembles to the set's bytes"
