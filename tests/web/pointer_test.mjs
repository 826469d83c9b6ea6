// The page's pointer, as the program receives it, on the key probe (the web
// PC alone, tests/web/key_probe.cpp): at 100, 125 and 150% display scaling,
// a press on a screen pixel of the picture is that pixel's event, the
// buttons and a stroke in the order they happened, keys between them in
// their place, the bars around the picture off it, a pointer that only
// passes over it nothing at all; the wheel's notches from smooth deltas in
// each delta mode, the page not scrolled. A touch is the left button, once,
// its first finger alone; a pen is the mouse. The pointer's image is the
// cursor's data: address, decoded: 5 x 5 screen pixels of the picture's
// scale in device pixels, the frame and the fill in the palette's colours,
// its hot spot in the centre pixel; over the bars, the system's arrow. Then
// in the editor: the canvas after every event of clicks, strokes, a right
// click, a swatch and the wheel, by mouse at each scaling and by touch, is
// the scripted PC's frame for the same events; a click on the bars and a
// pointer passing over the picture change nothing. All under the strict
// policy, with no violation.
import assert from "node:assert/strict";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

// Window (CSS pixels), display scaling, and the picture's scale there (as
// in screen_test.mjs; 1300 wide is 4x with a scroll bar beside the page or
// without, as Firefox's takes 12 pixels of the width).
const kScalings = [
  {width: 1300, height: 900, deviceScaleFactor: 1, scale: 4},
  {width: 1000, height: 700, deviceScaleFactor: 1.25, scale: 3},
  {width: 700, height: 500, deviceScaleFactor: 1.5, scale: 3},
];
const scaled = s => `${s.deviceScaleFactor * 100}%`;

// The probe on a page of its own, under the strict policy, watched for
// violations.
async function probe(viewport) {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await lib.watchViolations(page);
  await lib.setViewport(page, viewport);
  await page.goto(`${shared.setUp.server.base}/probe/`);
  await lib.waitFor(page, () => window.Module && Module.quarnelWaiting === true);
  return {page, context, box: await lib.pictureBox(page)};
}

async function noViolations(page) {
  assert.deepEqual(await page.evaluate(() => quarnelViolations), []);
}

async function mouseTo(page, box, x, y) {
  const at = lib.pixelPoint(box, x, y);
  await page.mouse.move(at.x, at.y);
}

// Each case: what the mouse does, as [what, x, y, button] steps on screen
// pixels, and what the program reads.
const kMouseCases = [
  {name: "a click on the first pixel", steps: [["click", 0, 0, "left"]],
   reads: ["press left 0 0", "release left 0 0"]},
  {name: "a click on the last pixel", steps: [["click", 319, 199, "left"]],
   reads: ["press left 319 199", "release left 319 199"]},
  {name: "a right click", steps: [["click", 150, 146, "right"]],
   reads: ["press right 150 146", "release right 150 146"]},
  {name: "a middle click", steps: [["click", 7, 120, "middle"]],
   reads: ["press middle 7 120", "release middle 7 120"]},
  // (Out to the bar left of the picture, in the window: WebDriver BiDi moves
  // the mouse nowhere outside it.)
  {name: "a stroke, out past the edge and back",
   steps: [["down", 10, 20, "left"], ["move", 11, 20], ["move", 11, 21], ["move", -1, 21], ["move", 5, 5],
           ["up", 6, 5, "left"]],
   reads: ["press left 10 20", "move none 11 20", "move none 11 21", "move none -1 -1", "move none 5 5",
           "move none 6 5", "release left 6 5"]},
  {name: "a move inside one screen pixel is no move", steps: [["down", 40, 40, "left"], ["nudge"],
                                                               ["up", 40, 40, "left"]],
   reads: ["press left 40 40", "release left 40 40"]},
  {name: "the right button pressed during a left stroke",
   steps: [["down", 30, 30, "left"], ["down", 30, 30, "right"], ["up", 30, 30, "right"], ["up", 30, 30, "left"]],
   reads: ["press left 30 30", "press right 30 30", "release right 30 30", "release left 30 30"]},
  {name: "a key between press and release stays between them",
   steps: [["down", 2, 3, "left"], ["key", "KeyA"], ["move", 3, 3], ["up", 3, 3, "left"]],
   reads: ["press left 2 3", "key 97", "move none 3 3", "release left 3 3"]},
  {name: "a pointer that only passes over the picture is not sent",
   steps: [["move", 1, 1], ["move", 100, 100], ["move", 300, 190], ["key", "KeyB"]], reads: ["key 98"]},
];

async function mouseStep(page, box, [what, x, y, button]) {
  if (what === "key") return page.keyboard.press(x);
  if (what === "nudge") {
    // Another point of screen pixel (40, 40), on a whole CSS pixel: WebDriver
    // BiDi moves the mouse to whole ones, and a quarter pixel from the centre
    // may round onto the next pixel.
    const at = lib.pixelPoint(box, 40, 40);
    const pixelLeft = box.left + (40 * box.width) / 320;
    let x = Math.ceil(pixelLeft);
    if (x === Math.round(at.x)) ++x;
    assert.ok(x < pixelLeft + box.width / 320, "a second whole CSS pixel in the screen pixel");
    return page.mouse.move(x, at.y);
  }
  await mouseTo(page, box, x, y);
  if (what === "click") {
    await page.mouse.down({button});
    await page.mouse.up({button});
  } else if (what === "down") {
    await page.mouse.down({button});
  } else if (what === "up") {
    await page.mouse.up({button});
  }
}

for (const scaling of kScalings) {
  test(`at ${scaled(scaling)} the mouse's events are the screen pixels it points at`, async t => {
    const {page, context, box} = await probe(scaling);
    try {
      assert.ok(Math.abs((box.width * box.ratio) / 320 - scaling.scale) < 1e-6, "the picture's scale");
      for (const c of kMouseCases) {
        await t.test(c.name, async () => {
          for (const step of c.steps) await mouseStep(page, box, step);
          assert.deepEqual(await lib.probeInput(page, c.reads.length), c.reads);
        });
      }
      await t.test("a press on the black bar is off the picture, and no context menu opens", async () => {
        await page.evaluate(() => {
          window.quarnelMenus = [];
          document.addEventListener("contextmenu", e => quarnelMenus.push(e.defaultPrevented));
        });
        // The bars are above and below the picture at these sizes, or beside it.
        const bar = box.top >= 1 ? {x: box.left + box.width / 2, y: box.top / 2}
                                 : {x: box.left / 2, y: box.top + box.height / 2};
        await page.mouse.click(bar.x, bar.y);
        await page.mouse.click(bar.x, bar.y, {button: "right"});
        await mouseTo(page, box, 60, 60);
        await page.mouse.down({button: "right"});
        await page.mouse.up({button: "right"});
        assert.deepEqual(await lib.probeInput(page, 6),
                         ["press left -1 -1", "release left -1 -1", "press right -1 -1", "release right -1 -1",
                          "press right 60 60", "release right 60 60"]);
        // On the picture the menu is prevented; on the bars it is the browser's.
        assert.deepEqual(await page.evaluate(() => quarnelMenus), [false, true]);
      });
      await t.test("a pen is the mouse",
                   lib.chromiumOnly("a pen is sent through the DevTools protocol: Firefox's WebDriver BiDi " +
                                    "has no pen pointer to move (its pointerMove for a pen is unimplemented)"),
                   async () => {
        const client = await page.createCDPSession();
        const at = lib.pixelPoint(box, 77, 88);
        for (const type of ["mousePressed", "mouseReleased"]) {
          await client.send("Input.dispatchMouseEvent", {type, x: at.x, y: at.y, button: "left", buttons: type === "mousePressed" ? 1 : 0,
                                                         clickCount: 1, pointerType: "pen"});
        }
        assert.deepEqual(await lib.probeInput(page, 2), ["press left 77 88", "release left 77 88"]);
      });
      await noViolations(page);
    } finally {
      await context.close();
    }
  });
}

// Each case: deltaY of each event in the delta mode, and the notches sent.
// Every case ends on a whole notch, so the next starts from nothing.
const kWheelCases = [
  {mode: 0, deltas: [100], notches: [1]},
  {mode: 0, deltas: [-250, -50], notches: [-2, -1]},
  {mode: 0, deltas: [40, 40, 20], notches: [1]},
  {mode: 0, deltas: [100 / 3, 100 / 3, 100 / 3], notches: [1]},
  {mode: 0, deltas: [60, -30, 70], notches: [1]},
  {mode: 1, deltas: [3], notches: [1]},
  {mode: 1, deltas: [1, 1, 1, 1, 1, 1], notches: [1, 1]},
  {mode: 1, deltas: [-9], notches: [-3]},
  {mode: 2, deltas: [1], notches: [1]},
  {mode: 2, deltas: [-0.5, -1.5], notches: [-2]},
];

test("the wheel over the picture: smooth deltas add up, each whole notch sent once, the page not scrolled",
     async t => {
  const {page, context, box} = await probe({width: 1280, height: 800});
  try {
    const at = lib.pixelPoint(box, 160, 100);
    for (const c of kWheelCases) {
      await t.test(`mode ${c.mode}: ${c.deltas.map(d => d.toFixed(2)).join(", ")}`, async () => {
        const prevented = await page.evaluate((deltas, mode, x, y) => deltas.map(deltaY => {
          const event = new WheelEvent("wheel", {deltaY, deltaMode: mode, clientX: x, clientY: y,
                                                 bubbles: true, cancelable: true});
          return !document.getElementById("canvas").dispatchEvent(event);
        }), c.deltas, c.mode, at.x, at.y);
        assert.deepEqual(prevented, c.deltas.map(() => true), "the page's scrolling prevented");
        assert.deepEqual(await lib.probeInput(page, c.notches.length), c.notches.map(n => `wheel none 160 100 ${n}`));
      });
    }
    await t.test("a real wheel: the notches, and the page stays where it was", async () => {
      await page.mouse.move(at.x, at.y);
      await page.mouse.wheel({deltaY: 200});
      await page.mouse.wheel({deltaY: -100});
      assert.deepEqual(await lib.probeInput(page, 2), ["wheel none 160 100 2", "wheel none 160 100 -1"]);
      assert.equal(await page.evaluate(() => scrollY), 0);
    });
    await noViolations(page);
  } finally {
    await context.close();
  }
});

// A touch event: its touch points, [id, x, y], on screen pixels of the
// picture.
async function touch(page, box, type, points) {
  await lib.touch(page, type, points.map(([id, x, y]) => ({id, ...lib.pixelPoint(box, x, y)})));
}

// A laptop with a touch screen: the main pointer fine, so the on-screen keys
// come with the first touch. That touch is the program's where it was
// pressed, and the picture makes room for the keys only once it has ended.
lib.touchTest("the first touch, which brings the on-screen keys, is read where the finger was", async () => {
  const {page, context, box} = await probe({width: 1280, height: 800});
  try {
    assert.equal(await page.evaluate(() => document.getElementById("keys").checkVisibility()), false);
    await touch(page, box, "touchStart", [[1, 150, 146]]);
    await touch(page, box, "touchMove", [[1, 152, 146]]);
    await touch(page, box, "touchEnd", []);
    assert.deepEqual(await lib.probeInput(page, 3),
                     ["press left 150 146", "move none 152 146", "release left 152 146"]);
    await lib.waitFor(page, () => document.getElementById("keys").checkVisibility(), {timeoutMs: 5000});
    // The tap's click came to no key of the bar that appeared under it.
    await lib.typeKey(page, "KeyA");
    assert.deepEqual(await lib.probeInput(page, 1), ["key 97"]);
    await noViolations(page);
  } finally {
    await context.close();
  }
});

lib.touchTest("a touch is the left button, acting once; only the first finger counts", async t => {
  for (const scaling of kScalings) {
    await t.test(scaled(scaling), async () => {
      const {page, context} = await probe({...scaling, hasTouch: true, isMobile: true});
      try {
        // The picture's place with the on-screen keys shown, as a touch
        // screen shows them.
        await lib.firstTouch(page);
        const box = await lib.pictureBox(page);
        // A tap: the browser's own tap, its mouse events after it included.
        const tap = lib.pixelPoint(box, 150, 146);
        await page.touchscreen.tap(tap.x, tap.y);
        assert.deepEqual(await lib.probeInput(page, 2), ["press left 150 146", "release left 150 146"]);
        // Nothing more comes of it.
        await lib.typeKey(page, "KeyA");
        assert.deepEqual(await lib.probeInput(page, 1), ["key 97"]);

        // A drag, a second finger put down and moved meanwhile.
        await touch(page, box, "touchStart", [[1, 10, 10]]);
        await touch(page, box, "touchMove", [[1, 12, 10]]);
        await touch(page, box, "touchStart", [[1, 12, 10], [2, 200, 100]]);
        await touch(page, box, "touchMove", [[1, 12, 10], [2, 210, 110]]);
        await touch(page, box, "touchMove", [[1, 12, 13], [2, 210, 110]]);
        await touch(page, box, "touchEnd", [[1, 12, 13]]);
        await touch(page, box, "touchEnd", []);
        assert.deepEqual(await lib.probeInput(page, 4),
                         ["press left 10 10", "move none 12 10", "move none 12 13", "release left 12 13"]);
        await lib.typeKey(page, "KeyB");
        assert.deepEqual(await lib.probeInput(page, 1), ["key 98"]);
        // A finger makes no pointer's image.
        assert.equal(await page.$eval("#canvas", c => getComputedStyle(c).cursor), "auto");
        // The page under the finger neither scrolled nor zoomed.
        assert.deepEqual(await page.evaluate(() => [scrollY, visualViewport.scale,
                                                    getComputedStyle(document.getElementById("canvas")).touchAction]),
                         [0, 1, "none"]);
        await noViolations(page);
      } finally {
        await context.close();
      }
    });
  }
});

// --- The pointer's image ---------------------------------------------------------

// The cursor's value: its image decoded, the resolution it is given at (1
// for a plain url()), its hot spot in CSS pixels.
function parseCursor(value) {
  const match = /^(?:image-set\()?url\("data:image\/png;base64,([^"]+)"\)(?: ([\d.]+)(?:x|dppx)\))? (\d+) (\d+), auto$/
                    .exec(value);
  assert.ok(match, `a cursor of an image, then the arrow: ${value.slice(0, 80)}`);
  return {image: lib.decodePng(Buffer.from(match[1], "base64")), resolution: match[2] ? Number(match[2]) : 1,
          hot: [Number(match[3]), Number(match[4])]};
}

// "" when the image is the 5 x 5 square of `scale` device pixels a screen
// pixel: a frame of `frame` around 3 x 3 of `fill` (RGB buffers).
function squareDifference(image, scale, frame, fill) {
  if (image.width !== 5 * scale || image.height !== 5 * scale) return `${image.width}x${image.height}`;
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      const inner = [x, y].every(v => v >= scale && v < 4 * scale);
      const want = inner ? fill : frame;
      const got = image.rgb.subarray(3 * (y * image.width + x), 3 * (y * image.width + x) + 3);
      if (!got.equals(want)) return `(${x}, ${y}) is ${got.toString("hex")}, not ${want.toString("hex")}`;
    }
  }
  return "";
}

// The palette's entry i as RGB.
const entry = (palette, i) => palette.subarray(3 * i, 3 * i + 3);
const kFrameColor = 0;
const kShadeBase = 16;

test("the pointer's image is a cursor of 5 x 5 screen pixels at the picture's scale, once a mouse comes; " +
     "the arrow over the bars",
     async t => {
  const {palette} = lib.expected([], path.join(shared.setUp.expect, "palette"));
  for (const scaling of kScalings) {
    await t.test(scaled(scaling), async () => {
      const {page, context} = await probe(scaling);
      try {
        // No image is made before a mouse comes to the page.
        assert.equal(await page.$eval("#canvas", c => getComputedStyle(c).cursor), "auto");
        await page.mouse.move(3, 3);
        await lib.waitFor(page, () => getComputedStyle(document.getElementById("canvas")).cursor !== "auto",
                          {timeoutMs: 5000});
        const styles = await page.evaluate(() => [getComputedStyle(document.getElementById("canvas")).cursor,
                                                  getComputedStyle(document.getElementById("screen")).cursor]);
        const cursor = parseCursor(styles[0]);
        assert.equal(styles[1], "auto", "the bars' pointer is the system's");
        assert.equal(cursor.resolution, scaling.deviceScaleFactor, "given in device pixels");
        // The probe's image is the editor's at start: black around Color 4.
        assert.equal(squareDifference(cursor.image, scaling.scale, entry(palette, kFrameColor),
                                      entry(palette, kShadeBase + 3)), "");
        // The hot spot, in CSS pixels, falls on a device pixel of the centre
        // screen pixel, however the browser rounds it.
        for (const v of cursor.hot) {
          for (const device of [Math.floor(v * cursor.resolution), Math.round(v * cursor.resolution)]) {
            assert.ok(device >= 2 * scaling.scale && device < 3 * scaling.scale,
                      `hot spot ${v} is device pixel ${device}, outside the centre pixel`);
          }
        }
        // The colour keys show the four shades, Color 4 marked.
        const keys = await page.$$eval("#keys button.colour", buttons => buttons.map(b => [
          getComputedStyle(b).backgroundColor, b.getAttribute("aria-pressed")]));
        assert.deepEqual(keys, [0, 1, 2, 3].map(i => {
          const [r, g, b] = entry(palette, kShadeBase + i);
          return [`rgb(${r}, ${g}, ${b})`, String(i === 3)];
        }));
        await noViolations(page);
      } finally {
        await context.close();
      }
    });
  }
});

// --- In the editor -------------------------------------------------------------

// The editor's answer to the pointer, pixel for pixel the scripted PC's for
// the same events (web_expected), after every event: a click on a character
// of the overview, a stroke through the centre slot's dots (a fast move
// leaves no gap), a right click setting Color 1, a swatch picking the brush
// and a dot set with it, the wheel's notches down and up. Each line is an
// event the page sends; a touch has no right button and no wheel.
const kEditorScript = [
  "press left 43 63", "release left 43 63",                     // character 65
  "press left 149 149", "move 153 149", "move 165 161", "move 173 173",
  "release left 173 173",                                       // a stroke, dot (1, 1) to (7, 7)
  "press right 153 149", "release right 153 149",               // dot (2, 1) back to Color 1
  "press left 10 123", "release left 10 123",                   // the Color 2 swatch
  "press left 145 145", "release left 145 145",                 // dot (0, 0) in Color 2
  "wheel 1 160 100", "wheel -2 200 60",                         // the next character, then two back
];
const kTouchScript = kEditorScript.filter(line => !line.includes("right") && !line.startsWith("wheel"));

// One line of the script, by the mouse or a finger, at the centre of its
// screen pixel.
async function pointerLine(page, box, line, finger) {
  const words = line.split(" ");
  const [x, y] = words.slice(-2).map(Number);
  const at = lib.pixelPoint(box, x, y);
  if (finger) {
    const type = {press: "touchStart", move: "touchMove", release: "touchEnd"}[words[0]];
    await lib.touch(page, type, type === "touchEnd" ? [] : [at]);
    return;
  }
  await page.mouse.move(at.x, at.y);
  if (words[0] === "press") await page.mouse.down({button: words[1]});
  if (words[0] === "release") await page.mouse.up({button: words[1]});
  // A notch is 100 CSS pixels. The DevTools protocol's delta is in device
  // pixels, WebDriver BiDi's in CSS pixels (at 125 or 150%, sent in
  // device pixels, a notch would come to Firefox as 1.25 or 1.5 of one).
  const notchPx = lib.kInFirefox ? 100 : 100 * box.ratio;
  if (words[0] === "wheel") await page.mouse.wheel({deltaY: notchPx * Number(words[1])});
}

async function editorPage(viewport) {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await lib.watchViolations(page);
  await lib.setViewport(page, viewport);
  await page.goto(shared.setUp.url);
  await lib.editorIdle(page, 0);
  return {page, context, box: await lib.pictureBox(page)};
}

async function runEditorScript(page, box, script, expect, finger = false) {
  for (let k = 0; k < script.length; ++k) {
    const waits = await lib.keyWaits(page);
    await pointerLine(page, box, script[k], finger);
    await lib.editorIdle(page, waits);
    const difference = lib.frameDifference(await lib.canvasIndices(page, expect.palette), expect.frame(k));
    assert.equal(difference ? `after ${script[k]}: ${difference}` : "", "");
  }
}

for (const scaling of kScalings) {
  test(`at ${scaled(scaling)} the mouse draws in the editor as the scripted PC does`, async () => {
    const expect = lib.expected(kEditorScript, path.join(shared.setUp.expect, `mouse-${scaled(scaling)}`));
    const {page, context, box} = await editorPage(scaling);
    try {
      await runEditorScript(page, box, kEditorScript, expect);
      // The brush is Color 2 now: the pointer's image and the colour keys.
      const cursor = parseCursor(await page.$eval("#canvas", c => getComputedStyle(c).cursor));
      assert.equal(squareDifference(cursor.image, scaling.scale, entry(expect.palette, kFrameColor),
                                    entry(expect.palette, kShadeBase + 1)), "");
      assert.deepEqual(await page.$$eval("#keys button.colour", b => b.map(k => k.getAttribute("aria-pressed"))),
                       ["false", "true", "false", "false"]);
      await noViolations(page);
    } finally {
      await context.close();
    }
  });
}

lib.touchTest("a finger draws in the editor as the left button does", async t => {
  for (const scaling of kScalings) {
    await t.test(scaled(scaling), async () => {
      const expect = lib.expected(kTouchScript, path.join(shared.setUp.expect, `touch-${scaled(scaling)}`));
      const {page, context} = await editorPage({...scaling, hasTouch: true, isMobile: true});
      try {
        await lib.firstTouch(page);
        await runEditorScript(page, await lib.pictureBox(page), kTouchScript, expect, true);
        await noViolations(page);
      } finally {
        await context.close();
      }
    });
  }
});

test("a click on the black bars around the picture, or a pointer passing over it, changes nothing", async () => {
  const {palette} = lib.expected([], path.join(shared.setUp.expect, "palette"));
  const start = lib.readPgm(path.join(lib.env("QUARNEL_TEST_DATA"), "window", "startup.pgm"));
  const {page, context, box} = await editorPage({width: 1400, height: 900});
  try {
    // At 1400x900 the picture is 1280x800: bars above it and beside it (the
    // message line is below it).
    const right = box.left + box.width;
    for (const [x, y] of [[box.left + box.width / 2, box.top / 2], [box.left / 2, 300], [(right + 1400) / 2, 300]]) {
      for (const button of ["left", "right"]) {
        const waits = await lib.keyWaits(page);
        await page.mouse.click(x, y, {button});
        await lib.editorIdle(page, waits);
      }
    }
    assert.equal(lib.frameDifference(await lib.canvasIndices(page, palette), start), "");
    // A pointer that passes over the picture with no button down wakes
    // nothing and repaints nothing.
    const before = await page.evaluate(() => [Module.quarnelShown, Module.quarnelKeyWaits]);
    for (const [x, y] of [[10, 10], [150, 146], [43, 63], [300, 190]]) {
      const at = lib.pixelPoint(box, x, y);
      await page.mouse.move(at.x, at.y, {steps: 5});
    }
    await new Promise(resolve => setTimeout(resolve, 100));
    assert.deepEqual(await page.evaluate(() => [Module.quarnelShown, Module.quarnelKeyWaits]), before);
    await noViolations(page);
  } finally {
    await context.close();
  }
});
