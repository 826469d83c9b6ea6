// A PNG's pixels, for the browser tests: the page's icons and Chromium's
// screenshots, 8-bit RGB or RGBA, and the converter's 2-bit greys; not
// interlaced.
import zlib from "node:zlib";

const kSignature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

// Its rows unfiltered into one buffer of `channels` bytes a pixel; 2-bit grey
// comes as one 8-bit sample a pixel (0, 85, 170, 255).
export function decodePng(png) {
  if (!png.subarray(0, 8).equals(kSignature)) throw new Error("not a PNG");
  let width = 0;
  let height = 0;
  let channels = 0;
  let depth = 8;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = {0: 1, 2: 3, 6: 4}[body[9]];
      depth = body[8];
      const known = channels === 1 ? depth === 2 : depth === 8;
      if (!known || !channels || body[12] !== 0) throw new Error("not 8-bit RGB(A) or 2-bit grey, not interlaced");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = Math.ceil((width * channels * depth) / 8);
  const bytesPerPixel = Math.max(1, (channels * depth) / 8);  // the filters' step
  const pixels = Buffer.alloc(height * stride);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bytesPerPixel ? line[i - bytesPerPixel] : 0;
      const b = previous[i];
      const c = i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                    : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      line[i] = (line[i] + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
    line.copy(pixels, y * stride);
    previous = line;
  }
  if (depth === 8) return {width, height, channels, pixels};
  const samples = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      samples[y * width + x] = ((pixels[y * stride + (x >> 2)] >> (6 - 2 * (x & 3))) & 3) * 85;
    }
  }
  return {width, height, channels, pixels: samples};
}
