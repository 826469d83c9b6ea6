#!/usr/bin/env bash
# Takes docs/screenshot.png from the editor's real window: the editor runs on
# a private X server, its window is captured with xwd, and the capture is
# turned into a PNG by the few lines of Python below (no imaging library).
#
# Usage: data/take_screenshot.sh [QUARNEL_BIN [OUT_PNG]]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
editor=${1:-$root/build/quarnel}
# Made absolute: the editor runs in a scratch directory.
editor=$(cd "$(dirname "$editor")" && pwd)/$(basename "$editor")
out=${2:-$root/docs/screenshot.png}
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "take_screenshot: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-shot.XXXXXX")
xvfb_pid=""
editor_pid=""
cleanup() {
  [[ -n $editor_pid ]] && kill "$editor_pid" 2>/dev/null && wait "$editor_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The first free display, reported by Xvfb once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q '^[0-9]' "$work/display" && break
  sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

(cd "$work" && exec "$editor") >"$work/editor.log" 2>&1 &
editor_pid=$!
window=$(timeout 15 xdotool search --sync --name '^Quarnel$' | head -n 1) || true
if [[ -z $window ]]; then
  echo "take_screenshot: no window named Quarnel appeared; the editor said:" >&2
  cat "$work/editor.log" >&2
  exit 1
fi
# The first frame is presented when the editor waits for its first key.
sleep 1
xwd -silent -id "$window" >"$work/window.xwd"

python3 - "$work/window.xwd" "$out" <<'PY'
import struct, sys, zlib

data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
(header_size, _version, pixmap_format, depth, width, height, _xoffset, byte_order,
 _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
 blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
if pixmap_format != 2 or bits_per_pixel not in (24, 32):
    sys.exit("take_screenshot: unexpected capture: format %d, %d bits a pixel"
             % (pixmap_format, bits_per_pixel))
pixels = data[header_size + 12 * ncolors:]
step = bits_per_pixel // 8
order = "little" if byte_order == 0 else "big"

def channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return ((value & mask) >> shift) * 255 // (mask >> shift)

rows = []
for y in range(height):
    line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
    row = bytearray(b"\0")
    for x in range(width):
        v = int.from_bytes(line[x * step:(x + 1) * step], order)
        row += bytes((channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask)))
    rows.append(bytes(row))

def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

png = (b"\x89PNG\r\n\x1a\n" +
       chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
open(sys.argv[2], "wb").write(png)
print("take_screenshot: %dx%d -> %s" % (width, height, sys.argv[2]))
PY
