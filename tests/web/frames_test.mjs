// The page's canvas, read back and mapped to palette indices, is pixel for
// pixel what the editor draws on the scripted PC for the same keys: the
// window tests' scenarios against their stored frames (tests/data/window),
// and a seeded run of a thousand random keys through edits, moves and every
// dialog (saves, loads, exports, replace and exit questions), compared after
// every key with web_expected's frames, and its files (the recovery copies
// among them) in the folder and in the storage with the ones the scripted run
// left.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const kRandomSeed = 20261224;
const kRandomKeys = 1000;

const shared = lib.shareBrowser();

// xdotool's key names, as the window scenarios are written, in Puppeteer's.
const kXdotoolNames = {Left: "ArrowLeft", Right: "ArrowRight", Up: "ArrowUp", Down: "ArrowDown",
                       space: "Space", minus: "-", Return: "Enter", BackSpace: "Backspace",
                       Escape: "Escape", Delete: "Delete"};

function puppeteerName(xdotool) {
  const shift = xdotool.startsWith("shift+");
  const bare = shift ? xdotool.slice(6) : xdotool;
  const name = kXdotoolNames[bare] || (bare.length === 1 ? bare : null);
  assert.ok(name, `no Puppeteer name for the key ${xdotool}`);
  return (shift ? "shift+" : "") + name;
}

test("the window scenarios show their stored frames", async t => {
  const {palette} = lib.expected([], path.join(shared.setUp.expect, "palette"));
  for (const name of ["startup", "after_edits", "exit_question", "after_exit_no", "loaded_set"]) {
    await t.test(name, async () => {
      const phases = lib.run(lib.env("QUARNEL_EXPECTED_FRAMES"), ["--keys", name]).split("\n");
      const keys = phases.flatMap(p => (p === "restart" ? ["restart"] : p.split(" ").filter(Boolean)
                                                                            .map(puppeteerName)));
      // A fresh profile each: the scenarios start from an empty folder.
      const context = await shared.browser.createBrowserContext();
      try {
        const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
        await lib.steps(page, keys);
        const stored = lib.readPgm(path.join(lib.env("QUARNEL_TEST_DATA"), "window", `${name}.pgm`));
        assert.equal(lib.frameDifference(await lib.canvasIndices(page, palette), stored), "");
      } finally {
        await context.close();
      }
    });
  }
});

test("a thousand random keys show the scripted PC's frame after every key", async () => {
  const keysFile = path.join(shared.setUp.expect, "random-keys.txt");
  const expectDir = path.join(shared.setUp.expect, "random");
  lib.run(lib.env("QUARNEL_WEB_EXPECTED"), ["random", String(kRandomSeed), String(kRandomKeys), keysFile]);
  lib.run(lib.env("QUARNEL_WEB_EXPECTED"), ["run", keysFile, expectDir]);
  const keys = fs.readFileSync(keysFile, "utf8").split("\n").filter(Boolean);
  assert.equal(keys.length, kRandomKeys);

  const context = await shared.browser.createBrowserContext();
  try {
    const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
    await page.evaluate(async () => {
      const load = async name => new Uint8Array(await (await fetch(`/expect/random/${name}`)).arrayBuffer());
      const frames = await load("frames.bin");
      const palette = await load("palette.bin");
      const byColour = new Map();
      for (let i = 255; i >= 0; --i) {
        byColour.set((palette[3 * i] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i + 2], i);
      }
      const context = document.getElementById("canvas").getContext("2d");
      // The canvas against frame k, each pixel mapped to its palette index.
      window.quarnelCompare = k => {
        const data = context.getImageData(0, 0, 320, 200).data;
        let count = 0;
        let first = "";
        for (let i = 0; i < 64000; ++i) {
          const colour = (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2];
          const index = byColour.has(colour) ? byColour.get(colour) : -1;
          if (index !== frames[64000 * k + i]) {
            if (!count++) first = `(${i % 320}, ${Math.floor(i / 320)}): canvas index ${index}, expected ${frames[64000 * k + i]}`;
          }
        }
        return count ? `${count} pixels differ; the first at ${first}` : "";
      };
    });
    for (let k = 0; k < keys.length; ++k) {
      await lib.step(page, keys[k]);
      const difference = await page.evaluate(i => quarnelCompare(i), k);
      assert.equal(difference, "", `after key ${k + 1} (${keys[k]}); the keys before it: ` +
                                    keys.slice(Math.max(0, k - 12), k).join(" "));
    }
    // The folder holds what the scripted run's holds, byte for byte, once the
    // recovery copy that fell due is written (web_expected writes it at the
    // end; the page a second after the edit).
    await lib.waitFor(page, () => Module.quarnelWaiting === true && !Module.quarnelTimedWait,
                      {pollMs: 20, timeoutMs: 10000});
    const home = path.join(expectDir, "home");
    const expected = fs.readdirSync(home).sort();
    const files = await page.evaluate(() => FS.readdir("/quarnel").filter(n => n !== "." && n !== "..").sort()
        .map(name => ({name, bytes: Array.from(FS.readFile(`/quarnel/${name}`))})));
    assert.deepEqual(files.map(f => f.name), expected);
    for (const file of files) {
      assert.ok(Buffer.from(file.bytes).equals(fs.readFileSync(path.join(home, file.name))),
                `${file.name} differs from the scripted run's`);
    }
    // And the storage holds the same files, no more: every write, removal and
    // rename reached it.
    const stored = await lib.storedFiles(page);
    assert.deepEqual([...stored.keys()], expected);
    for (const file of files) {
      assert.ok(stored.get(file.name).equals(Buffer.from(file.bytes)), `the stored ${file.name} differs`);
    }
  } finally {
    await context.close();
  }
});
