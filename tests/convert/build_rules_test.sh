#!/usr/bin/env bash
# The Makefile rules that the README and the manual page give for a build,
# run as written: RGBDS's as far as the .2bpp (rgbasm itself is not packaged
# in Debian 12), GBDK's through sdcc -msm83, GB Studio's to a PNG in its four
# colours. The two documents must give the same rules.
# Found before lib.sh moves to the scratch directory.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh"
need make sdcc

# Every ```make block of the README's "In a build" section, in order.
awk '/^### In a build/ { section = 1; next }
     section && /^##/ { exit }
     section && /^```make$/ { block = 1; next }
     block && /^```$/ { block = 0; print ""; next }
     block { print }' "$source_dir/README.md" >rules.mk
(($(grep -c 'quarnel-convert' rules.mk) == 3)) || fail "the README does not give three rules"

# The manual page's rules, its escapes undone, are the README's.
awk '/^\.SH IN A BUILD/ { section = 1; next }
     section && /^\.SH/ { exit }
     section && /^\.nf/ { block = 1; next }
     block && /^\.fi/ { block = 0; print ""; next }
     block && !/^\.ft/ { print }' "$source_dir/docs/man/quarnel-convert.1.in" |
  sed 's/\\-/-/g' >man-rules.mk
diff rules.mk man-rules.mk || fail "the manual page's rules are not the README's"

# The build's program on the PATH, under its installed name.
mkdir bin
ln -s "$CONVERT" bin/quarnel-convert
export PATH="$work_dir/bin:$PATH"

make_random_set
# A GB Studio project has its assets folders already.
mkdir -p art assets/backgrounds
cp set.qnl font.qnl
cp set.qnl tiles.qnl
cp set.qnl art/title.qnl
make -f rules.mk font.2bpp tiles.c assets/backgrounds/title.png >make.log ||
  fail "make could not run the rules: $(cat make.log)"

cmp font.2bpp expected.2bpp || fail "the RGBDS rule's .2bpp is not the set"
echo "PASS: the RGBDS rule gives the set's raw tiles"

[[ -f tiles.h ]] || fail "the GBDK rule wrote no header"
sdcc -msm83 -c tiles.c -o tiles.rel || fail "sdcc -msm83 refused the GBDK rule's source"
cat >use.c <<'C'
#include "tiles.h"

unsigned int TileCount(void) { return tiles_TILE_COUNT + sizeof tiles - 4096; }
C
sdcc -msm83 -c use.c -o use.rel || fail "sdcc -msm83 refused a use of the header"
echo "PASS: the GBDK rule's source and header build with sdcc -msm83"

# Read back in GB Studio's colours, which refuses any other colour.
"$CONVERT" assets/backgrounds/title.png back.2bpp --palette gbstudio >/dev/null ||
  fail "the GB Studio rule's PNG is not in GB Studio's four colours"
cmp back.2bpp expected.2bpp || fail "the GB Studio rule's PNG is not the set"
echo "PASS: the GB Studio rule gives the set in GB Studio's colours"

# A second make does nothing: the rules name their outputs truly.
make -f rules.mk -q font.2bpp tiles.c tiles.h assets/backgrounds/title.png ||
  fail "make would run the rules again"
echo "PASS: the rules' outputs are up to date once made"
