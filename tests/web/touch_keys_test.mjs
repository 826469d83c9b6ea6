// The page on a touch screen: the bar of on-screen keys below the picture and
// the message line, each key giving the program the bytes its keyboard key
// gives (on the key probe, against the keyboard itself), Shift a latch for
// the next key of the bar; the keys take no focus; the bar shows where the
// main pointer is coarse or from the first touch, never on a desktop with a
// fine pointer; on a phone held upright the picture takes the largest whole
// scale in device pixels and everything fits with no scroll; a file name
// typed through the text input that brings up the system's keyboard, with a
// physical keyboard's keys never typed twice. All under the strict policy,
// with no violation.
import assert from "node:assert/strict";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

const kPhone = {width: 360, height: 640, deviceScaleFactor: 3, hasTouch: true, isMobile: true};

// Each key of the bar (by its code) and Puppeteer's name of the keyboard's
// key it stands for. Under the latch a letter is the keyboard's Shift+letter;
// a digit or the minus keeps its own character (`ownWithShift`), which is
// what the editor's command is, whatever the keyboard's layout makes of
// Shift with it.
const kBarKeys = [
  {code: "Digit1", key: "Digit1", ownWithShift: true}, {code: "Digit2", key: "Digit2", ownWithShift: true},
  {code: "Digit3", key: "Digit3", ownWithShift: true}, {code: "Digit4", key: "Digit4", ownWithShift: true},
  {code: "ArrowLeft", key: "ArrowLeft"}, {code: "ArrowUp", key: "ArrowUp"},
  {code: "ArrowDown", key: "ArrowDown"}, {code: "ArrowRight", key: "ArrowRight"},
  {code: "Space", key: "Space"}, {code: "Delete", key: "Delete"},
  {code: "KeyN", key: "KeyN"}, {code: "KeyC", key: "KeyC"}, {code: "KeyP", key: "KeyP"},
  {code: "Minus", key: "Minus", ownWithShift: true}, {code: "Backspace", key: "Backspace"},
  {code: "KeyS", key: "KeyS"}, {code: "KeyL", key: "KeyL"}, {code: "KeyX", key: "KeyX"},
  {code: "KeyY", key: "KeyY"}, {code: "Escape", key: "Escape"}, {code: "Enter", key: "Enter"},
];

const barKey = code => `#keys button[data-code="${code}"]`;

async function newPage(viewport) {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", error => console.error("page error:", error.message));
  await lib.watchViolations(page);
  await lib.setViewport(page, viewport);
  return {context, page};
}

async function noViolations(page) {
  assert.deepEqual(await page.evaluate(() => quarnelViolations), []);
}

// The bytes and Shift states the probe read for one key, by the bar or the
// keyboard, waited for: `count` bytes.
async function bytesOf(page, count, press) {
  await page.evaluate(() => {
    Module.quarnelProbeBytes = [];
    Module.quarnelProbeShift = [];
    Module.quarnelProbeInput = [];
  });
  await press();
  const input = await lib.probeInput(page, count);
  assert.ok(input.every(i => i.startsWith("key ")), `only keys: ${input}`);
  return page.evaluate(() => ({bytes: Module.quarnelProbeBytes.splice(0), shift: Module.quarnelProbeShift.splice(0)}));
}

// The bytes a keyboard key gives, read off the probe with nothing else
// waiting. A key's bytes (0 and a scan code, say) are all read before the
// probe waits again.
async function keyboardBytes(page, key, shift) {
  await page.evaluate(() => {
    Module.quarnelProbeBytes = [];
    Module.quarnelProbeShift = [];
    Module.quarnelProbeInput = [];
  });
  await lib.typeKey(page, (shift ? "shift+" : "") + key);
  await lib.waitFor(page, () => (Module.quarnelProbeInput || []).length > 0 && Module.quarnelWaiting,
                    {pollMs: 1});
  return page.evaluate(() => {
    const got = {bytes: Module.quarnelProbeBytes.splice(0), shift: Module.quarnelProbeShift.splice(0)};
    Module.quarnelProbeInput = [];
    return got;
  });
}

lib.touchTest("every key of the bar gives its keyboard key's bytes, and Shift holds for the next key",
          async t => {
  const {context, page} = await newPage(kPhone);
  try {
    await page.goto(`${shared.setUp.server.base}/probe/`);
    await lib.waitFor(page, () => window.Module && Module.quarnelWaiting === true);
    await lib.firstTouch(page);
    for (const k of kBarKeys) {
      await t.test(k.code, async () => {
        const keyboard = await keyboardBytes(page, k.key, false);
        assert.ok(keyboard.bytes.length > 0, "the keyboard's key gives bytes");
        assert.deepEqual(await bytesOf(page, keyboard.bytes.length, () => page.tap(barKey(k.code))), keyboard,
                         "the bar's key");
        // With the latch: the keyboard's Shift+key, or the key's own bytes
        // with Shift seen.
        const shifted = k.ownWithShift ? {bytes: keyboard.bytes, shift: keyboard.bytes.map(() => true)}
                                       : await keyboardBytes(page, k.key, true);
        assert.deepEqual(await bytesOf(page, shifted.bytes.length, async () => {
          await page.tap(barKey("ShiftLeft"));
          await page.tap(barKey(k.code));
        }), shifted, "the bar's key after its Shift");
        // The latch has let go.
        assert.deepEqual(await bytesOf(page, keyboard.bytes.length, () => page.tap(barKey(k.code))), keyboard,
                         "the bar's key again");
      });
    }
    await t.test("Shift pressed twice lets go; the bar's Shift shows its state", async () => {
      await page.tap(barKey("ShiftLeft"));
      assert.equal(await page.$eval(barKey("ShiftLeft"), b => b.getAttribute("aria-pressed")), "true");
      await page.tap(barKey("ShiftLeft"));
      assert.equal(await page.$eval(barKey("ShiftLeft"), b => b.getAttribute("aria-pressed")), "false");
      assert.deepEqual(await bytesOf(page, 1, () => page.tap(barKey("KeyN"))), {bytes: [110], shift: [false]});
    });
    await noViolations(page);
  } finally {
    await context.close();
  }
});

lib.touchTest("the bar's keys take no focus, from the editor nor from the text input", async () => {
  const {context, page} = await newPage(kPhone);
  try {
    await page.goto(shared.setUp.url);
    await lib.editorIdle(page, 0);
    await lib.firstTouch(page);
    // With the mouse, as on a desktop whose window is narrow, and by touch.
    for (const press of [() => page.click(barKey("ArrowRight")), () => page.tap(barKey("ArrowLeft"))]) {
      const waits = await lib.keyWaits(page);
      await press();
      await lib.editorIdle(page, waits);
      assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
    }
    // In the file-name box the text input keeps the focus under the bar's keys.
    let waits = await lib.keyWaits(page);
    await page.tap(barKey("KeyS"));
    await lib.editorIdle(page, waits);
    assert.equal(await page.evaluate(() => document.activeElement.id), "text-entry");
    waits = await lib.keyWaits(page);
    await page.click(barKey("KeyX"));
    await lib.editorIdle(page, waits);
    assert.equal(await page.evaluate(() => document.activeElement.id), "text-entry");
    waits = await lib.keyWaits(page);
    await page.tap(barKey("Escape"));
    await lib.editorIdle(page, waits);
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true,
                 "the box closed, the input lets go");
    await noViolations(page);
  } finally {
    await context.close();
  }
});

async function barShown(page) {
  return page.$eval("#keys", k => k.checkVisibility());
}

test("the bar is hidden on a desktop with a fine pointer, and the picture keeps its place", async () => {
  const {context, page} = await newPage({width: 1280, height: 800});
  try {
    await page.goto(shared.setUp.url);
    await lib.editorIdle(page, 0);
    // (Headless Chromium has no pointer at all, where a desktop's is fine:
    // neither is coarse.)
    assert.equal(await page.evaluate(() => matchMedia("(pointer: coarse)").matches), false);
    assert.equal(await barShown(page), false);
    // 1280x800 leaves 776 pixels for the picture: 3x, as with no bar at all.
    const box = await lib.pictureBox(page);
    assert.deepEqual([box.width, box.height], [960, 600]);
    // A mouse on the picture is no touch.
    const at = lib.pixelPoint(box, 100, 100);
    await page.mouse.click(at.x, at.y);
    assert.equal(await barShown(page), false);
    await noViolations(page);
  } finally {
    await context.close();
  }
});

lib.touchTest("the bar shows where the main pointer is coarse, or from the first touch on", async t => {
  await t.test("a coarse pointer: at once", lib.coarseOnly("the main pointer's kind is the case"), async () => {
    const {context, page} = await newPage(kPhone);
    try {
      await page.goto(shared.setUp.url);
      await lib.editorIdle(page, 0);
      assert.equal(await page.evaluate(() => matchMedia("(pointer: coarse)").matches), true);
      assert.equal(await barShown(page), true);
    } finally {
      await context.close();
    }
  });
  // The protocol's touch events come without its touch emulation, which
  // would make the main pointer coarse: a laptop with a touch screen.
  await t.test("a main pointer that is not coarse and a touch: from the first touch", async () => {
    const {context, page} = await newPage({width: 1280, height: 800});
    try {
      await page.goto(shared.setUp.url);
      await lib.editorIdle(page, 0);
      assert.equal(await page.evaluate(() => matchMedia("(pointer: coarse)").matches), false);
      assert.equal(await barShown(page), false);
      const before = await lib.pictureBox(page);
      const at = lib.pixelPoint(before, 100, 100);
      await lib.touch(page, "touchStart", [at]);
      await lib.touch(page, "touchEnd", []);
      await lib.waitFor(page, () => document.getElementById("keys").checkVisibility(), {timeoutMs: 5000});
      // The picture makes room for the bar: below the line, never under it.
      const box = await lib.pictureBox(page);
      const bar = await page.$eval("#keys", k => k.getBoundingClientRect().toJSON());
      const line = await page.$eval("#message", m => m.getBoundingClientRect().toJSON());
      assert.ok(line.top >= box.top + box.height - 0.01 && bar.top >= line.bottom - 0.01 && bar.bottom <= 800,
                `the bar below the line below the picture: ${JSON.stringify({box, line, bar})}`);
      await noViolations(page);
    } finally {
      await context.close();
    }
  });
});

// A phone held upright at its display scalings: the scale the width allows.
const kPhones = [
  {deviceScaleFactor: 1, scale: 1},
  {deviceScaleFactor: 2, scale: 2},
  {deviceScaleFactor: 2.625, scale: 2},
  {deviceScaleFactor: 3, scale: 3},
];

lib.touchTest("a phone held upright: the largest whole scale that fits the width, the bar below, no scroll",
          async t => {
  for (const {deviceScaleFactor, scale} of kPhones) {
    await t.test(`360x640 at ${deviceScaleFactor * 100}%`, async () => {
      const {context, page} = await newPage({...kPhone, deviceScaleFactor});
      try {
        await page.goto(shared.setUp.url);
        await lib.editorIdle(page, 0);
        await lib.firstTouch(page);
        const seen = await page.evaluate(() => {
          const box = id => document.getElementById(id).getBoundingClientRect().toJSON();
          return {canvas: box("canvas"), line: box("message"), bar: box("keys"), height: innerHeight,
                  width: document.documentElement.clientWidth, scrollWidth: document.documentElement.scrollWidth,
                  scrollY: scrollY};
        });
        const what = JSON.stringify(seen);
        assert.ok(Math.abs(seen.canvas.width * deviceScaleFactor - 320 * scale) < 0.05, `the scale: ${what}`);
        assert.ok(Math.abs(seen.canvas.height * deviceScaleFactor - 200 * scale) < 0.05, `the scale: ${what}`);
        const left = seen.canvas.left * deviceScaleFactor;
        assert.ok(Math.abs(left - Math.round(left)) < 0.01, `on a whole device pixel: ${what}`);
        assert.ok(seen.canvas.top >= 0 && seen.canvas.left >= 0 && seen.canvas.right <= seen.width, what);
        assert.ok(seen.line.top >= seen.canvas.bottom - 0.01, `the line below the picture: ${what}`);
        assert.ok(seen.bar.top >= seen.line.bottom - 0.01, `the bar below the line: ${what}`);
        assert.ok(seen.bar.bottom <= seen.height, `the bar in the window: ${what}`);
        assert.equal(seen.scrollWidth, seen.width, "no sideways scroll");
        assert.equal(seen.scrollY, 0);
        // A finger drawn over the picture moves nothing.
        const box = await lib.pictureBox(page);
        const from = lib.pixelPoint(box, 150, 150);
        const to = lib.pixelPoint(box, 150, 20);
        await lib.touch(page, "touchStart", [from]);
        await lib.touch(page, "touchMove", [to]);
        await lib.touch(page, "touchEnd", []);
        assert.deepEqual(await page.evaluate(() => [scrollY, visualViewport.scale]), [0, 1]);
        await noViolations(page);
      } finally {
        await context.close();
      }
    });
  }
});

lib.touchTest("a name typed through the text input, a physical key among it, reaches the file-name box once",
          async () => {
  // The box opened from the bar; A and 1 from the system's keyboard (text,
  // no key events); b from a physical key; the system keyboard's Backspace,
  // which comes with no key code; C; the bar's Enter.
  const keys = ["S", "A", "1", "b", "Backspace", "C", "Enter"];
  const want = lib.expected(keys.map(k => (k === "S" ? "s" : k)), path.join(shared.setUp.expect, "typed-name"));
  const {context, page} = await newPage(kPhone);
  try {
    await page.goto(shared.setUp.url);
    await lib.editorIdle(page, 0);
    await lib.firstTouch(page);
    let waits = await lib.keyWaits(page);
    await page.tap(barKey("KeyS"));
    await lib.editorIdle(page, waits);
    assert.equal(await page.evaluate(() => document.activeElement.id), "text-entry", "the input has the focus");
    const step = async press => {
      waits = await lib.keyWaits(page);
      await press();
      await lib.editorIdle(page, waits);
    };
    for (const c of ["A", "1"]) await step(() => page.keyboard.sendCharacter(c));
    await step(() => page.keyboard.press("KeyB"));
    // A key with no code is sent through the DevTools protocol; Firefox's
    // WebDriver BiDi gives every key its code, so there the keyboard's own
    // Backspace stands for it.
    await step(async () => {
      if (lib.kInFirefox) return page.keyboard.press("Backspace");
      const client = await page.createCDPSession();
      for (const type of ["rawKeyDown", "keyUp"]) {
        await client.send("Input.dispatchKeyEvent", {type, key: "Backspace", code: "", windowsVirtualKeyCode: 8});
      }
    });
    await step(() => page.keyboard.sendCharacter("C"));
    assert.equal(await page.$eval("#text-entry", e => e.value), "", "the input keeps nothing");
    await step(() => page.tap(barKey("Enter")));
    assert.equal(lib.frameDifference(await lib.canvasIndices(page, want.palette), want.last), "");
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
    const stored = [...(await lib.storedFiles(page)).keys()].filter(name => !name.startsWith("."));
    assert.ok(stored.includes("A1C.QNL"), `saved as A1C.QNL: ${stored}`);
    await noViolations(page);
  } finally {
    await context.close();
  }
});
