// The page's keyboard: every key of the BIOS table, with Shift, Ctrl and Alt,
// gives the bytes a PC BIOS gives (written out here as the BIOS documents
// them), with the live Shift state, and the browser's own action for it is
// prevented; presses that are not the editor's stay the browser's. On the
// key probe page (the web PC alone, tests/web/key_probe.cpp). Then, in the
// editor, a Shift+arrow moves to the neighbouring character: the canvas is
// the scripted PC's frame for the same key.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

const kModifiers = ["", "Shift", "Control", "Alt"];
// BIOS scan codes of the letters a..z.
const kLetterScans = [30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44];
const kEditingScans = {Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79,
                       ArrowDown: 80, PageDown: 81, Insert: 82, Delete: 83};
const kKeypadScans = {Numpad7: 71, Numpad8: 72, Numpad9: 73, Numpad4: 75, Numpad6: 77,
                      Numpad1: 79, Numpad2: 80, Numpad3: 81, Numpad0: 82, NumpadDecimal: 83};

// Each case: a Puppeteer key, and the bytes under no modifier, Shift, Ctrl
// and Alt. Puppeteer's keypad in Chromium is Num Lock off (Shift gives the
// digit, which the BIOS then takes as the editing key too). In Firefox,
// WebDriver BiDi has no key NumpadEnter and sends the keypad as Num Lock on,
// its digits typed; that keypad is checked with the Num Lock cases below.
function tableCases() {
  const cases = [];
  const add = (key, bytes) => cases.push({key, bytes});
  add("Enter", [[13], [13], [13], []]);  // Alt+Enter is full screen
  if (!lib.kInFirefox) add("NumpadEnter", [[13], [13], [13], []]);
  add("Escape", [[27], [27], [27], [27]]);
  add("Backspace", [[8], [8], [8], [8]]);
  add("Tab", [[9], [0, 15], [9], [9]]);
  for (let i = 0; i < 10; ++i) add(`F${i + 1}`, [[0, 59 + i], [0, 84 + i], [0, 94 + i], [0, 104 + i]]);
  for (let i = 0; i < 26; ++i) {
    const letter = String.fromCharCode(65 + i);
    add(`Key${letter}`, [[97 + i], [65 + i], [i + 1], [0, kLetterScans[i]]]);
  }
  for (const scans of lib.kInFirefox ? [kEditingScans] : [kEditingScans, kKeypadScans]) {
    for (const [key, scan] of Object.entries(scans)) add(key, Array(4).fill([0, scan]));
  }
  return cases;
}

// Typed characters: their text, under no modifier and Shift; with Ctrl they
// are no typing, and not the editor's. With Alt, a digit is the key's own
// character and stays a chord; any other key's character may be one the
// layout made with Option (a Mac), and the page cannot tell, so it is typed.
// The space bar is pressed as " ": WebDriver BiDi knows no key "Space".
const kTypedCases = [
  ["Digit0", "0", ")"], ["Digit1", "1", "!"], ["Digit5", "5", "%"], ["Digit9", "9", "("],
  [" ", " ", " "], ["Minus", "-", "_"], ["Equal", "=", "+"], ["Period", ".", ">"],
  ["Semicolon", ";", ":"], ["Backslash", "\\", "|"], ["Backquote", "`", "~"], ["Slash", "/", "?"],
];

async function openProbe() {
  const page = await shared.browser.newPage();
  await page.goto(`${shared.setUp.server.base}/probe/`);
  await lib.waitFor(page, () => window.Module && Module.quarnelWaiting === true, {pollMs: 5});
  await page.evaluate(() => {
    window.quarnelPrevented = [];
    // Registered after the web PC's own listener, so it sees its verdict.
    window.addEventListener("keydown", event => {
      if (!["Shift", "Control", "Alt"].includes(event.key)) {
        quarnelPrevented.push(event.defaultPrevented);
      }
    });
  });
  return page;
}

// The bytes and Shift states the probe read since the last call, and whether
// each press was prevented.
async function taken(page, count) {
  if (count > 0) {
    await lib.waitFor(page, n => (Module.quarnelProbeBytes || []).length >= n, {pollMs: 1}, count);
  }
  return page.evaluate(() => ({
    bytes: (Module.quarnelProbeBytes || []).splice(0),
    shift: (Module.quarnelProbeShift || []).splice(0),
    prevented: quarnelPrevented.splice(0),
  }));
}

async function pressWith(page, modifier, key) {
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  if (modifier) await page.keyboard.up(modifier);
}

test("every key of the BIOS table gives its bytes with each modifier, its default prevented",
     async t => {
  const page = await openProbe();
  for (const {key, bytes} of tableCases()) {
    await t.test(key, async () => {
      for (let m = 0; m < kModifiers.length; ++m) {
        const what = `${kModifiers[m] ? kModifiers[m] + "+" : ""}${key}`;
        await pressWith(page, kModifiers[m], key);
        const got = await taken(page, bytes[m].length);
        assert.deepEqual(got.bytes, bytes[m], `${what}: the bytes`);
        assert.deepEqual(got.prevented, [true], `${what}: the browser's own action prevented`);
        // The program sees the Shift of the key it is handling.
        assert.deepEqual(got.shift, bytes[m].map(() => kModifiers[m] === "Shift"), `${what}: Shift`);
        // Alt+Enter put the page in full screen (Firefox grants it headless
        // too), where the browser keeps Escape for itself: leave it.
        await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
      }
    });
  }
  await page.close();
});

test("typed characters give their text; with Ctrl, or a digit with Alt, they stay the browser's",
     async () => {
  const page = await openProbe();
  for (const [key, plain, shifted] of kTypedCases) {
    const withAlt = key.startsWith("Digit") ? "" : plain;
    for (const [modifier, text] of [["", plain], ["Shift", shifted], ["Control", ""], ["Alt", withAlt]]) {
      const what = `${modifier ? modifier + "+" : ""}${key}`;
      await pressWith(page, modifier, key);
      const got = await taken(page, text.length);
      assert.deepEqual(got.bytes, Array.from(text, c => c.charCodeAt(0)), `${what}: the bytes`);
      assert.deepEqual(got.prevented, [text.length > 0], `${what}: prevented only when typed`);
    }
  }
  await page.close();
});

// Characters that layouts make with AltGr or Option, as browsers report them:
// on Windows AltGr is Ctrl and Alt together with the character as the key;
// on a Mac, Option is Alt alone. A letter or digit key whose own character
// comes back with Alt is still the chord.
test("AltGr and Option characters are typed; Alt with a key's own letter stays a chord",
     lib.chromiumOnly("a key with a character of another layout is sent through the DevTools protocol"),
     async () => {
  const page = await openProbe();
  const client = await page.createCDPSession();
  const kAlt = 1;
  const kCtrl = 2;
  const cases = [
    {what: "Windows AltGr+Q on a German layout", modifiers: kAlt | kCtrl, key: "@", code: "KeyQ", bytes: [64]},
    {what: "Windows AltGr+ß", modifiers: kAlt | kCtrl, key: "\\", code: "Minus", bytes: [92]},
    {what: "Windows AltGr++", modifiers: kAlt | kCtrl, key: "~", code: "BracketRight", bytes: [126]},
    {what: "Mac Option+Shift+7 on a German layout", modifiers: kAlt, key: "\\", code: "Digit7", bytes: [92]},
    {what: "Mac Option+L on a German layout", modifiers: kAlt, key: "@", code: "KeyL", bytes: [64]},
    {what: "Alt+S", modifiers: kAlt, key: "s", code: "KeyS", bytes: [0, 31]},
    {what: "Mac Option+S making a non-ASCII letter", modifiers: kAlt, key: "\u00df", code: "KeyS", bytes: [0, 31]},
    {what: "Ctrl+A", modifiers: kCtrl, key: "a", code: "KeyA", bytes: [1]},
  ];
  for (const c of cases) {
    for (const type of ["keyDown", "keyUp"]) {
      await client.send("Input.dispatchKeyEvent", {type, modifiers: c.modifiers, key: c.key, code: c.code});
    }
    const got = await taken(page, c.bytes.length);
    assert.deepEqual(got.bytes, c.bytes, `${c.what}: the bytes`);
    assert.deepEqual(got.prevented, [true], `${c.what}: the browser's own action prevented`);
  }
  await page.close();
});

test("keys that are no editor's stay the browser's; the keypad with Num Lock types its digit",
     async () => {
  const page = await openProbe();
  for (const key of ["F11", "F12"]) {
    await page.keyboard.press(key);
    assert.deepEqual(await taken(page, 0), {bytes: [], shift: [], prevented: [false]}, key);
  }
  // Num Lock on: Numpad7 types "7". Puppeteer's layout in Chromium has Num
  // Lock off, so there the press goes to the browser as a keyboard with it on
  // sends it, through the DevTools protocol; WebDriver BiDi's keypad is Num
  // Lock on already.
  const client = lib.kInFirefox ? null : await page.createCDPSession();
  for (const [code, text, virtualKey] of [["Numpad7", "7", 103], ["NumpadDecimal", ".", 110]]) {
    if (client) {
      for (const type of ["keyDown", "keyUp"]) {
        await client.send("Input.dispatchKeyEvent", {type, key: text, code, text: type === "keyDown" ? text : undefined,
                                                     windowsVirtualKeyCode: virtualKey, location: 3});
      }
    } else {
      await page.keyboard.press(code);
    }
    const got = await taken(page, 1);
    assert.deepEqual(got.bytes, [text.charCodeAt(0)], `${code} with Num Lock on`);
    assert.deepEqual(got.prevented, [true], `${code} with Num Lock on: prevented`);
  }
  await page.close();
});

test("a Shift+arrow moves to the neighbouring character", async t => {
  for (const arrow of ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"]) {
    await t.test(arrow, async () => {
      const dir = path.join(shared.setUp.expect, `shift-${arrow}`);
      fs.mkdirSync(dir, {recursive: true});
      const keys = ["ArrowRight", `shift+${arrow}`];
      fs.writeFileSync(path.join(dir, "keys.txt"), keys.join("\n") + "\n");
      lib.run(lib.env("QUARNEL_WEB_EXPECTED"), ["run", path.join(dir, "keys.txt"), dir]);
      const frames = fs.readFileSync(path.join(dir, "frames.bin"));
      const palette = lib.readPalette(path.join(dir, "palette.bin"));
      const context = await shared.browser.createBrowserContext();
      try {
        const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
        for (const key of keys) await lib.typeAndWait(page, key);
        // The pixel cursor stays where it was inside the character: a plain
        // arrow would show a different frame.
        assert.equal(lib.frameDifference(await lib.canvasIndices(page, palette),
                                         frames.subarray(lib.kFrameBytes)), "");
      } finally {
        await context.close();
      }
    });
  }
});

test("a refused key beeps: a 500 Hz square wave for the whole 100 ms, then the audio sleeps",
     async () => {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    // Every tone the page starts, with when it starts and stops.
    await page.evaluateOnNewDocument(() => {
      window.quarnelTones = [];
      const create = AudioContext.prototype.createOscillator;
      AudioContext.prototype.createOscillator = function() {
        const oscillator = create.call(this);
        const tone = {};
        quarnelTones.push(tone);
        const start = oscillator.start.bind(oscillator);
        const stop = oscillator.stop.bind(oscillator);
        oscillator.start = () => {
          Object.assign(tone, {type: oscillator.type, hz: oscillator.frequency.value,
                               startMs: performance.now()});
          start();
        };
        oscillator.stop = () => {
          tone.stopMs = performance.now();
          stop();
        };
        return oscillator;
      };
    });
    await page.goto(shared.setUp.url);
    await lib.editorIdle(page, 0);
    // The file-name box refuses "_".
    await lib.typeAndWait(page, "L");
    await lib.typeAndWait(page, "_");
    const {tones, state} = await page.evaluate(async () => {
      // The context's suspend() settles a moment after the call.
      for (let i = 0; i < 100 && Module.quarnelSpeaker.context.state !== "suspended"; ++i) {
        await new Promise(resolve => setTimeout(resolve, 10));
      }
      return {tones: quarnelTones, state: Module.quarnelSpeaker.context.state};
    });
    assert.equal(tones.length, 1);
    assert.equal(tones[0].type, "square");
    assert.equal(tones[0].hz, 500);
    // The page's clock is rounded to 0.1 ms.
    assert.ok(tones[0].stopMs - tones[0].startMs >= 99.9, `the tone lasted ${tones[0].stopMs - tones[0].startMs} ms`);
    assert.equal(state, "suspended");
  } finally {
    await context.close();
  }
});
