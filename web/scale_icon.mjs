// The web app's larger icons from the page's icon (web/quarnel.png, the
// editor's own start-up art): each pixel becomes a whole square of pixels,
// so the art stays sharp. Run by the web build with Node, which Emscripten
// needs anyway.
//
//   node scale_icon.mjs IN.png OUT.png SIZE
// IN is 8-bit RGB or RGBA, not interlaced; SIZE a whole multiple of its side.
import fs from "node:fs";
import zlib from "node:zlib";

const kSignature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

// A PNG's pixels: 8-bit RGB or RGBA, not interlaced (as this icon and
// Chromium's screenshots are), rows unfiltered. The browser tests read their
// screenshots with it too.
export function decodePng(png) {
  if (!png.subarray(0, 8).equals(kSignature)) throw new Error("not a PNG");
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = {2: 3, 6: 4}[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error("not 8-bit RGB(A), not interlaced");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                    : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      line[i] = (line[i] + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
    line.copy(pixels, y * stride);
    previous = line;
  }
  return {width, height, channels, pixels};
}

const kCrcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = kCrcTable[(c ^ byte) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// One chunk: length, type, body and the CRC of type and body.
function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, "latin1");
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}

// Every pixel of IN as a square of SIZE / width pixels, each row unfiltered.
export function scaleIcon(input, output, size) {
  const {width, height, channels, pixels} = decodePng(fs.readFileSync(input));
  if (width !== height || size % width !== 0) throw new Error(`${size} is not a whole multiple of ${width}`);
  const stride = width * channels;
  const factor = size / width;
  const outStride = size * channels;
  const scaled = Buffer.alloc(size * (outStride + 1));
  for (let y = 0; y < size; ++y) {
    const row = scaled.subarray(y * (outStride + 1) + 1);
    const from = Math.floor(y / factor) * stride;
    for (let x = 0; x < size; ++x) {
      const at = from + Math.floor(x / factor) * channels;
      pixels.copy(row, x * channels, at, at + channels);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = channels === 3 ? 2 : 6;
  fs.writeFileSync(output, Buffer.concat([kSignature, chunk("IHDR", header),
                                          chunk("IDAT", zlib.deflateSync(scaled, {level: 9})),
                                          chunk("IEND", Buffer.alloc(0))]));
}

// Run as a program, not imported.
if (process.argv[1] && fs.realpathSync(process.argv[1]) === new URL(import.meta.url).pathname) {
  const [input, output, size] = process.argv.slice(2);
  scaleIcon(input, output, Number(size));
}
