// The converter's forms in the page's file panel: raw tiles and PNGs
// uploaded are kept as the set file the desktop quarnel-convert makes of
// them, what the converter refuses is refused with its reason, 16-bit and
// partly transparent PNGs are left to the desktop converter, and every
// download form of a set file is the desktop converter's bytes (a PNG, which
// the browser encodes, its pixels). Expectations are files the desktop
// converter writes in the test; the PNGs are png_forms's, made by libpng.
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";
import {decodePng} from "./png.mjs";

const shared = lib.shareBrowser();

let scratchCount = 0;
function scratch(what) {
  const dir = path.join(shared.setUp.expect, `forms-${what}-${++scratchCount}`);
  fs.mkdirSync(dir, {recursive: true});
  return dir;
}

// The desktop converter run in `dir`: its exit status and its one line.
function convert(dir, ...args) {
  const result = spawnSync(lib.env("QUARNEL_CONVERT"), args, {cwd: dir, encoding: "utf8"});
  return {status: result.status, stdout: result.stdout, stderr: result.stderr.trim()};
}

async function withPage(body) {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
    await body(page);
  } finally {
    await context.close();
  }
}

function writeRaw(dir, name, size, seed) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) bytes[i] = crypto.createHash("md5").update(`${seed}:${i}`).digest()[0];
  fs.writeFileSync(path.join(dir, name), bytes);
}

function pngForms(dir) {
  lib.run(lib.env("QUARNEL_PNG_FORMS"), [dir]);
}

test("raw tiles and PNGs upload as the set file quarnel-convert makes of them", async () => {
  const dir = scratch("upload");
  pngForms(dir);
  writeRaw(dir, "RANDOM.2BPP", 4096, 1);
  writeRaw(dir, "SHORT.CHR", 160, 2);
  writeRaw(dir, "one.bin", 16, 3);
  const cases = ["RANDOM.2BPP", "SHORT.CHR", "one.bin", "GREY2.PNG", "GREY8.PNG", "PALETTE.PNG",
                 "RGB.PNG", "CLEAR.PNG", "ALPHA.PNG", "LACED.PNG", "ROW.PNG"];
  await withPage(async page => {
    for (const name of cases) {
      const kept = name.replace(/\.[^.]*$/, "") + ".QNL";
      const result = convert(dir, name, "EXPECTED.QNL");
      assert.equal(result.status, 0, result.stderr);
      const count = Number(/read (\d+) tiles?/.exec(result.stdout)[1]);
      const tiles = count === 1 ? "tile" : "tiles";
      assert.equal(await lib.upload(page, path.join(dir, name)),
                   `${name}: ${count} ${tiles} read, kept as ${kept}`);
      const stored = (await lib.storedFiles(page)).get(kept);
      assert.ok(stored, `${kept} is stored`);
      assert.ok(stored.equals(fs.readFileSync(path.join(dir, "EXPECTED.QNL"))), `${name}: the set`);
    }
    assert.ok(!(await lib.storedFiles(page)).has("RANDOM.2BPP"), "the raw file itself is not kept");
  });
});

test("what the converter refuses is refused at upload, with its reason", async () => {
  const dir = scratch("refused");
  pngForms(dir);
  writeRaw(dir, "EMPTY.2BPP", 0, 4);
  writeRaw(dir, "ODD.CHR", 17, 5);
  writeRaw(dir, "LONG.BIN", 4112, 6);
  await withPage(async page => {
    for (const name of ["EMPTY.2BPP", "ODD.CHR", "LONG.BIN", "BADCRC.PNG", "CUT.PNG", "NOTPNG.PNG"]) {
      assert.equal(await lib.upload(page, path.join(dir, name)),
                   `${name}: ${lib.desktopFault(dir, name)}; it is not uploaded.`);
    }
    // The desktop converter reads these; the page names it for them.
    for (const [name, what] of [["DEEP.PNG", /16-bit/], ["HALF.PNG", /partly transparent/]]) {
      assert.equal(convert(dir, name, "OUT.QNL").status, 0);
      const message = await lib.upload(page, path.join(dir, name));
      assert.match(message, what);
      assert.match(message, new RegExp(`quarnel-convert ${name.replace(".", "\\.")}`));
      assert.match(message, /it is not uploaded\.$/);
    }
    assert.deepEqual([...(await lib.storedFiles(page)).keys()], []);
  });
});

// The page's downloads, caught at the link it clicks: the name it gives and
// the blob behind the address (which the strict policy lets no fetch read).
async function catchDownloads(page) {
  await page.evaluate(() => {
    window.caughtDownloads = [];
    const blobs = new Map();
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = blob => {
      const url = createObjectURL(blob);
      blobs.set(url, blob);
      return url;
    };
    HTMLAnchorElement.prototype.click = function() {
      window.caughtDownloads.push({name: this.download, blob: blobs.get(this.href)});
    };
  });
}

async function downloadForm(page, name, label) {
  const before = await page.evaluate(() => window.caughtDownloads.length);
  const buttons = await page.$$(`#files tr[data-name="${name}"] button`);
  let clicked = false;
  for (const button of buttons) {
    if ((await button.evaluate(b => b.textContent)) === label) {
      await button.click();
      clicked = true;
    }
  }
  assert.ok(clicked, `a ${label} button for ${name}`);
  await lib.waitFor(page, n => window.caughtDownloads.length > n, {pollMs: 5}, before);
  const caught = await page.evaluate(async () => {
    const last = window.caughtDownloads[window.caughtDownloads.length - 1];
    const bytes = new Uint8Array(await last.blob.arrayBuffer());
    let text = "";
    for (const b of bytes) text += String.fromCharCode(b);
    return {name: last.name, bytes: btoa(text)};
  });
  return {name: caught.name, bytes: Buffer.from(caught.bytes, "base64")};
}

// A PNG's pixels as RGB, whichever of its forms png.mjs reads.
function pngRgb(png) {
  const {width, height, channels, pixels} = decodePng(png);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    for (let c = 0; c < 3; ++c) rgb[3 * i + c] = pixels[channels * i + (channels === 1 ? 0 : c)];
  }
  return {width, height, rgb};
}

test("every download form of a set file is what quarnel-convert writes", async () => {
  const dir = scratch("download");
  // The C label comes from the name: as it is, with '_' after a macro C
  // predefines, and after "tiles_" when a digit leads.
  const uploads = [["RANDOM.2BPP", 4096, 7], ["linux.bin", 320, 8], ["9lives.chr", 4096, 9]];
  await withPage(async page => {
    await catchDownloads(page);
    for (const [raw, size, seed] of uploads) {
      writeRaw(dir, raw, size, seed);
      const base = raw.replace(/\.[^.]*$/, "");
      assert.match(await lib.upload(page, path.join(dir, raw)), /read, kept as/);
      const desktop = path.join(dir, "desktop");
      fs.mkdirSync(desktop, {recursive: true});
      const set = path.join(desktop, `${base}.QNL`);
      assert.equal(convert(dir, raw, set).status, 0);
      for (const ending of [".INC", ".png", ".2bpp", ".c", ".asm"]) {
        const result = convert(desktop, `${base}.QNL`, `${base}${ending}`);
        assert.equal(result.status, 0, result.stderr);
      }
      for (const ending of [".QNL", ".INC", ".png", ".2bpp", ".c", ".h", ".asm"]) {
        const got = await downloadForm(page, `${base}.QNL`, ending);
        assert.equal(got.name, base + ending);
        const expected = fs.readFileSync(path.join(desktop, base + ending));
        if (ending === ".png") {
          assert.deepEqual(pngRgb(got.bytes), pngRgb(expected), `${base}.png's pixels`);
        } else {
          assert.ok(got.bytes.equals(expected), `${base}${ending} byte for byte`);
        }
      }
    }
  });
});
