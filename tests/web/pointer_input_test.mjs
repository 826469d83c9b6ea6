// What the page hands the program, checked at its edges, on the key probe
// (the web PC alone, tests/web/key_probe.cpp) and in the editor: the
// pointer's entry point given hostile numbers drops an event it cannot name
// and takes a place off the picture as off it and notches held to a
// wheel's; the wheel's sum ignores a delta mode it does not know and deltas
// that are no number, and a huge delta turns the wheel no other way; the
// on-screen Shift holds until the program has taken its key, however long
// the program is busy first; the text input's held text goes before the
// Enter or Backspace that follows it; and a start again forgets the part of
// a notch and the latched Shift of the run before. All under the strict
// policy, with no violation.
import assert from "node:assert/strict";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

const kDesk = {width: 1280, height: 900};
const barKey = code => `#keys button[data-code="${code}"]`;

// A page of its own, the storage's commits held back where the test asks
// (lib.kHoldCommits), watched for violations.
async function newPage(url) {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", error => console.error("page error:", error.message));
  await lib.watchViolations(page);
  await page.evaluateOnNewDocument(lib.kHoldCommits);
  await lib.setViewport(page, kDesk);
  await page.goto(url);
  return {context, page};
}

async function probe() {
  const opened = await newPage(`${shared.setUp.server.base}/probe/`);
  await lib.waitFor(opened.page, () => window.Module && Module.quarnelWaiting === true, {pollMs: 5});
  return opened;
}

// What the probe read since the last call, once it has read `count` of
// them and waits again (lib.probeInput's, waited for as Firefox lets).
async function probeInput(page, count) {
  await lib.waitFor(page, n => (Module.quarnelProbeInput || []).length >= n && Module.quarnelWaiting,
                    {pollMs: 1, timeoutMs: 5000}, count);
  return page.evaluate(() => (Module.quarnelProbeInput || []).splice(0));
}

async function noViolations(page) {
  assert.deepEqual(await page.evaluate(() => quarnelViolations), []);
}

// The on-screen keys, shown as the first touch shows them once it ends: a
// touch's pointerup, which no engine's mouse gives.
async function showBar(page) {
  await page.evaluate(() => {
    document.body.dispatchEvent(new PointerEvent("pointerup", {pointerType: "touch", bubbles: true}));
  });
  await lib.waitFor(page, () => !document.getElementById("keys").hidden);
}

// What the probe reads for `act`, up to a key typed after it as a mark
// (so that an event the program never sees is seen not to come).
async function readsOf(page, act) {
  await page.evaluate(() => { Module.quarnelProbeInput = []; });
  await act();
  await page.keyboard.press("KeyZ");
  const reads = [];
  while (reads.at(-1) !== "key 122") reads.push(...await probeInput(page, 1));
  return reads.slice(0, -1);
}

// The probe's bytes of a keyboard key, as the probe's log has them.
async function keyboardReads(page, name) {
  return readsOf(page, () => lib.typeKey(page, name));
}

// Each case: the numbers given to the pointer's entry point (action,
// button, x, y, notches), and what the program reads of it: nothing for an
// event it cannot name.
const kEntryCases = [
  {name: "an action past the last", args: [4, 0, 10, 10, 0], reads: []},
  {name: "a negative action", args: [-1, 1, 10, 10, 0], reads: []},
  {name: "an action far out", args: [65536, 1, 10, 10, 0], reads: []},
  {name: "a button past the last", args: [1, 4, 10, 10, 0], reads: []},
  {name: "a negative button", args: [1, -1, 10, 10, 0], reads: []},
  {name: "a button that wraps to the left one", args: [1, 257, 10, 10, 0], reads: []},
  {name: "the last pixel", args: [1, 1, 319, 199, 0], reads: ["press left 319 199"]},
  {name: "x that wraps to 100", args: [1, 1, 65636, 10, 0], reads: ["press left -1 -1"]},
  {name: "y that wraps to 100", args: [1, 1, 10, 65636, 0], reads: ["press left -1 -1"]},
  {name: "x one past the picture", args: [1, 1, 320, 10, 0], reads: ["press left -1 -1"]},
  {name: "y one past the picture", args: [1, 1, 10, 200, 0], reads: ["press left -1 -1"]},
  {name: "x off the picture, y on it", args: [1, 1, -1, 10, 0], reads: ["press left -1 -1"]},
  {name: "y off the picture, x on it", args: [1, 1, 10, -5, 0], reads: ["press left -1 -1"]},
  {name: "the largest x", args: [2, 1, 2147483647, 10, 0], reads: ["release left -1 -1"]},
  {name: "the smallest y", args: [0, 0, 10, -2147483648, 0], reads: ["move none -1 -1"]},
  {name: "notches that wrap to the other way", args: [3, 0, 12, 34, 32768], reads: ["wheel none 12 34 255"]},
  {name: "notches that wrap to the other way, upward", args: [3, 0, 12, 34, -32769],
   reads: ["wheel none 12 34 -255"]},
  {name: "the most notches", args: [3, 0, 12, 34, 2147483647], reads: ["wheel none 12 34 255"]},
  {name: "the fewest notches", args: [3, 0, 12, 34, -2147483648], reads: ["wheel none 12 34 -255"]},
  {name: "the most notches at once, as they are", args: [3, 0, 12, 34, 255], reads: ["wheel none 12 34 255"]},
  {name: "a few notches, as they are", args: [3, 0, 12, 34, -3], reads: ["wheel none 12 34 -3"]},
];

// Each case: the wheel events dispatched over screen pixel (12, 34), as
// [deltaY, deltaMode] (a deltaY that no browser's event holds is put in
// after the event is made), and the notches the program reads; each case
// ends on a whole notch, or none, so that the next starts from nothing.
const kWheelCases = [
  {name: "a mode the page does not know, then a notch", events: [[300, 3], [300, 7], [100, 0]], notches: [1]},
  {name: "a delta that is no number, then a notch", events: [[NaN, 0], [100, 0]], notches: [1]},
  {name: "an endless delta, then a notch", events: [[Infinity, 0], [-Infinity, 1], [-3, 1]], notches: [-1]},
  {name: "a huge delta down is the most notches down, and leaves nothing over",
   events: [[1e300, 0], [100, 0]], notches: [255, 1]},
  {name: "a huge delta up is the most notches up", events: [[-1e300, 0], [-3e7, 1]], notches: [-255, -255]},
  {name: "just past the most notches", events: [[25650, 0]], notches: [255]},
];

async function dispatchWheel(page, at, events) {
  await page.evaluate((at, events) => {
    const canvas = document.getElementById("canvas");
    for (const [deltaY, deltaMode] of events) {
      const finite = Number.isFinite(deltaY);
      const event = new WheelEvent("wheel", {deltaY: finite ? deltaY : 0, deltaMode, clientX: at.x, clientY: at.y,
                                             bubbles: true, cancelable: true});
      if (!finite) Object.defineProperty(event, "deltaY", {value: deltaY});
      canvas.dispatchEvent(event);
    }
  }, at, events);
}

test("the page's pointer input reaches the program checked", async t => {
  const {context, page} = await probe();
  try {
    for (const c of kEntryCases) {
      await t.test(`the entry point: ${c.name}`, async () => {
        assert.deepEqual(await readsOf(page, () => page.evaluate(args => Module._QuarnelPointerEvent(...args), c.args)),
                         c.reads);
      });
    }
    const at = lib.pixelPoint(await lib.pictureBox(page), 12, 34);
    for (const c of kWheelCases) {
      await t.test(`the wheel: ${c.name}`, async () => {
        assert.deepEqual(await readsOf(page, () => dispatchWheel(page, at, c.events)),
                         c.notches.map(n => `wheel none 12 34 ${n}`));
      });
    }
    await noViolations(page);
  } finally {
    await context.close();
  }
});

test("the on-screen Shift holds until the program, busy with a save, has taken its key", async t => {
  const {context, page} = await probe();
  try {
    await showBar(page);
    const shifted = await keyboardReads(page, "shift+ArrowRight");
    const plainN = await keyboardReads(page, "KeyN");
    assert.ok(shifted.length > 0 && plainN.length > 0, "the keyboard's keys give bytes");
    await page.evaluate(() => {
      window.quarnelKeyUps = 0;
      window.addEventListener("keyup", () => { ++window.quarnelKeyUps; }, true);
      Module.quarnelProbeInput = [];
      Module.quarnelProbeShift = [];
      window.quarnelHold = true;
      Module.quarnelProbeSaveNext = true;
    });
    // The probe reads the A and then saves, and waits for the commit.
    await page.keyboard.press("KeyA");
    await lib.waitFor(page, () => window.quarnelHeld.length > 0);
    await page.click(barKey("ShiftLeft"));
    await page.click(barKey("ArrowRight"));
    // Time for a release on a timer to come, had it one.
    await page.evaluate(() => new Promise(resolve => setTimeout(resolve, 100)));
    await t.test("no key is let go while the program has not taken it", async () => {
      assert.equal(await page.evaluate(() => window.quarnelKeyUps), 1, "the keyboard's A alone");
    });
    await page.evaluate(() => window.quarnelRelease());
    await t.test("the program reads Shift held with the key's bytes", async () => {
      const reads = await probeInput(page, 1 + shifted.length);
      assert.deepEqual(reads, ["key 97", ...shifted]);
      assert.deepEqual(await page.evaluate(() => Module.quarnelProbeShift.splice(0)),
                       [false, ...shifted.map(() => true)]);
    });
    await t.test("and then the Shift is let go", async () => {
      await lib.waitFor(page, () => window.quarnelKeyUps >= 2);
      assert.deepEqual(await readsOf(page, () => page.click(barKey("KeyN"))), plainN);
      assert.deepEqual(await page.evaluate(() => Module.quarnelProbeShift.splice(0)), [...plainN.map(() => false), false], "N, then the mark");
    });
    await noViolations(page);
  } finally {
    await context.close();
  }
});

// Each case: what the text input holds when a key of the system's keyboard
// comes (a composition not yet given as an input event), and that key's
// event: the held text is read first.
const kEntryKeyCases = [
  {name: "an Enter with no key code", held: "ab", event: ["keydown", {code: "", key: "Enter"}], key: "Enter"},
  {name: "a Backspace with no key code", held: "q", event: ["keydown", {code: "", key: "Backspace"}],
   key: "Backspace"},
  {name: "a Backspace as an input's deletion", held: "xy",
   event: ["beforeinput", {inputType: "deleteContentBackward"}], key: "Backspace"},
];

test("the text input's held text goes to the program before the key that follows it", async t => {
  const {context, page} = await probe();
  try {
    for (const c of kEntryKeyCases) {
      await t.test(c.name, async () => {
        const expected = [];
        for (const ch of c.held) expected.push(...await keyboardReads(page, `Key${ch.toUpperCase()}`));
        expected.push(...await keyboardReads(page, c.key));
        const reads = await readsOf(page, () => page.evaluate((held, [type, init]) => {
          const entry = document.getElementById("text-entry");
          entry.value = held;
          const options = {...init, bubbles: true, cancelable: true};
          entry.dispatchEvent(type === "keydown" ? new KeyboardEvent(type, options) : new InputEvent(type, options));
        }, c.held, c.event));
        assert.deepEqual(reads, expected);
        assert.equal(await page.$eval("#text-entry", e => e.value), "", "the input is emptied");
      });
    }
    await noViolations(page);
  } finally {
    await context.close();
  }
});

test("a start again forgets the part of a notch and the latched Shift", async () => {
  const {context, page} = await newPage(shared.setUp.url);
  try {
    await lib.editorIdle(page, 0);
    await showBar(page);
    const at = lib.pixelPoint(await lib.pictureBox(page), 100, 100);
    await dispatchWheel(page, at, [[50, 0]]);  // half a notch, not sent
    await page.click(barKey("ShiftLeft"));
    await lib.steps(page, ["Escape"]);
    await lib.waitForTextMode(page);
    const waits = await lib.keyWaits(page);
    await page.click("#again");
    await lib.editorIdle(page, waits);
    assert.equal(await page.$eval(barKey("ShiftLeft"), b => b.getAttribute("aria-pressed")), "false");
    await page.evaluate(() => {
      const send = Module._QuarnelPointerEvent;
      window.quarnelSent = [];
      Module._QuarnelPointerEvent = (...args) => {
        quarnelSent.push(args.join(" "));
        return send(...args);
      };
    });
    await dispatchWheel(page, at, [[50, 0]]);
    assert.deepEqual(await page.evaluate(() => quarnelSent), [], "half a notch after the start is no notch");
    await dispatchWheel(page, at, [[50, 0]]);
    assert.deepEqual(await page.evaluate(() => quarnelSent), ["3 0 100 100 1"], "a whole one is");
    await noViolations(page);
  } finally {
    await context.close();
  }
});
