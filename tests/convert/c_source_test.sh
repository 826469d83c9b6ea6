#!/usr/bin/env bash
# The C output compiled for real: by the host's C compiler into a program
# that prints the array, and by SDCC for the Game Boy into a ROM image whose
# bytes are read back at the array's address.
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh"
need "${CC:-cc}" sdcc sdldgb makebin

make_random_set
"$CONVERT" set.qnl tiles.c || fail "could not write the C source"
[[ -f tiles.h ]] || fail "no header beside the source"

cat >print_tiles.c <<'C'
#include <stdio.h>

#include "tiles.h"

int main(void) {
  if (tiles_TILE_COUNT != 256 || sizeof tiles != 4096) return 3;
  return fwrite(tiles, 1, sizeof tiles, stdout) == sizeof tiles ? 0 : 4;
}
C
"${CC:-cc}" -std=c99 -Wall -Wextra -pedantic -Werror print_tiles.c tiles.c -o print_tiles ||
  fail "the host compiler refused the source"
./print_tiles >host.bin || fail "the test program failed with $?"
cmp host.bin expected.2bpp || fail "the host program's array is not the set"

# SDCC 4.2 calls the Game Boy's processor sm83; before that it was gbz80.
port=-mgbz80
sdcc "$port" -c tiles.c -o tiles.rel 2>/dev/null || port=-msm83
sdcc "$port" -c tiles.c -o tiles.rel || fail "sdcc $port refused the source"
# The array goes where a ROM's code starts, away from address 0, so that its
# symbol is known to point at the data.
sdldgb -n -m -i -b _CODE=0x0150 tiles.ihx tiles.rel || fail "sdldgb could not link"
makebin -p tiles.ihx tiles.gb || fail "makebin could not read the link output"
compare_at tiles.gb "$(symbol_address tiles.map _tiles)" "the SDCC build"
echo "PASS: the C source gives the set's bytes with ${CC:-cc} and sdcc $port"

# Names at the edge of what C takes: the label made from the file's name, or
# one given that C allows, and a header name with a space or beyond ASCII in
# the include. Each pair is built by both compilers, the host's also in its
# own default dialect, GNU C.
while IFS='|' read -r file label given; do
  args=(set.qnl "$file")
  [[ -z $given ]] || args+=(--label "$given")
  "$CONVERT" "${args[@]}" >/dev/null || fail "could not write $file"
  cat >use.c <<C
#include <stdio.h>

#include "${file%.c}.h"

int main(void) {
  if (${label}_TILE_COUNT != 256 || sizeof ${label} != 4096) return 3;
  return fwrite(${label}, 1, sizeof ${label}, stdout) == sizeof ${label} ? 0 : 4;
}
C
  "${CC:-cc}" -std=c99 -Wall -Wextra -pedantic -Werror use.c "$file" -o use ||
    fail "the host compiler refused $file as $label"
  ./use >host.bin || fail "the program for $file failed with $?"
  cmp host.bin expected.2bpp || fail "the array of $file is not the set"
  "${CC:-cc}" -c "$file" -o use.o || fail "the host compiler's GNU C refused $file"
  sdcc "$port" -c "$file" -o use.rel || fail "sdcc $port refused $file as $label"
done <<'CASES'
_Bool.c|Bool|
asm.c|asm_|
__x.c|x|
my tiles.c|my_tiles|
é tiles.c|tiles|
linux.c|linux_|
unix.c|unix_|
2bpp.c|tiles_2bpp|
y.c|x__y|x__y
z.c|db|db
CASES
echo "PASS: labels and header names at the edges compile with ${CC:-cc} and sdcc $port"

# Every macro the host's compiler predefines without an underscore first
# would replace the array's name in its GNU C: each is refused as a label,
# and a file named after one gets a label the compiler leaves alone.
macros=$("${CC:-cc}" -dM -E -x c - </dev/null | sed -n 's/^#define \([A-Za-z][A-Za-z0-9_]*\).*/\1/p')
[[ $macros == *linux* ]] || fail "${CC:-cc} predefines no linux; the check below would say little"
for macro in $macros; do
  status=0
  "$CONVERT" set.qnl macro.c --label "$macro" 2>/dev/null || status=$?
  [[ $status -eq 2 ]] || fail "--label $macro gave exit $status, not 2"
  [[ ! -e macro.c && ! -e macro.h ]] || fail "--label $macro left a file"
  "$CONVERT" set.qnl "$macro.c" >/dev/null || fail "could not write $macro.c"
  printf '#include "%s.h"\nint main(void) { return sizeof %s_ == 4096 ? 0 : 1; }\n' \
    "$macro" "$macro" >use.c
  "${CC:-cc}" use.c "$macro.c" -o use || fail "GNU C refused $macro.c"
  ./use || fail "the array of $macro.c is not 4096 bytes"
done
echo "PASS: the predefined macros (${macros//$'\n'/ }) are refused as labels and avoided for file names"
