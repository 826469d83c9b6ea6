// The page's screen: at the largest whole scale that fits the window in
// device pixels, less the message line's height, placed on whole device
// pixels and centred together with the line directly under it, following each
// resize; a screenshot of it is the canvas's picture with every pixel an
// even k x k block (so 125% and 150% display scaling give even pixels too).
// The page's title, its requests, and full screen, where the line is hidden
// and the picture has the whole screen.
import assert from "node:assert/strict";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

// Window (CSS pixels), display scaling, and the scale expected, the message
// line's 24 CSS pixels taken from the height first; then the scale where the
// browser's scroll bar (the panel below the screen is reached by scrolling)
// takes its width from the room, as Firefox's on Linux and any on Windows
// do, where headless Chromium's lies over the page.
const kCases = [
  [1280, 900, 1, 4, 3],  // exactly 4x wide: a scroll bar leaves 3x
  [1280, 800, 1, 3, 3],  // 776 high for the picture: 3x, 960x600, and the line below
  [960, 600, 1, 2, 2],   // 3x wide, but only 576 high
  [1000, 700, 1.25, 3, 3],
  [700, 500, 1.5, 3, 3],
  [1366, 768, 1.5, 5, 5],
  [500, 300, 1, 1, 1],
  [520, 190, 1, 1, 1],  // lower than the picture: scale 1, cropped, the line over its foot
];
const kLineCssPx = 24;

test("the screen takes the largest whole scale in device pixels, centred, at every size",
     async t => {
  const {palette} = lib.expected([], path.join(shared.setUp.expect, "palette"));
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
    const barPx = await page.evaluate(() => innerWidth - document.documentElement.clientWidth);
    // One page resized from case to case: the screen follows the window.
    for (const [width, height, ratio, scaleWithoutBar, scaleWithBar] of kCases) {
      const scale = barPx > 0 ? scaleWithBar : scaleWithoutBar;
      await t.test(`${width}x${height} at ${ratio * 100}%`, async () => {
        await lib.setViewport(page, {width, height, deviceScaleFactor: ratio});
        // The scale, and the place once the layout has settled: a scroll bar
        // that comes or goes (the panel below the screen is reached by
        // scrolling) changes the room, and the page places the screen again.
        const settled = async () => page.$eval("#canvas", c => {
          const r = c.getBoundingClientRect();
          const line = document.getElementById("message").getBoundingClientRect();
          const room = document.documentElement;
          return {left: r.left, top: r.top, width: r.width, height: r.height,
                  lineTop: line.top, lineBottom: line.bottom, lineLeft: line.left, lineRight: line.right,
                  roomWidth: room.clientWidth, roomHeight: room.clientHeight};
        });
        await lib.waitFor(page, k => {
          const r = document.getElementById("canvas").getBoundingClientRect();
          return Math.abs(r.width * devicePixelRatio - 320 * k) < 0.05;
        }, {pollMs: 5, timeoutMs: 5000}, scale);
        let box = await settled();
        for (let tries = 0; tries < 50; ++tries) {
          await new Promise(resolve => setTimeout(resolve, 20));
          const again = await settled();
          if (JSON.stringify(again) === JSON.stringify(box)) break;
          box = again;
        }
        const left = box.left * ratio;
        const top = box.top * ratio;
        assert.ok(Math.abs(box.height * ratio - 200 * scale) < 0.05, "the height");
        assert.ok(Math.abs(left - Math.round(left)) < 0.01 && Math.abs(top - Math.round(top)) < 0.01,
                  `on whole device pixels: ${left}, ${top}`);
        // Centred, give or take the few device pixels the browser cannot place
        // the picture on at this scaling.
        const line = kLineCssPx * ratio;
        const centreX = Math.max(0, Math.floor((box.roomWidth * ratio - 320 * scale) / 2));
        const centreY = Math.max(0, Math.floor((box.roomHeight * ratio - line - 200 * scale) / 2));
        assert.ok(Math.round(left) <= centreX && Math.round(left) > centreX - 4 * ratio, `centred: ${left}`);
        assert.ok(Math.round(top) <= centreY && Math.round(top) > centreY - 4 * ratio, `centred: ${top}`);
        // The line: its height, the screen's width, directly under the
        // picture, and within the window even where the picture is not.
        assert.ok(Math.abs((box.lineBottom - box.lineTop) * ratio - line) < 0.05, "the line's height");
        assert.ok(box.lineLeft === 0 && box.lineRight === box.roomWidth, "the line across the screen");
        const pictureBottom = box.top + box.height;
        const lineTop = Math.min(pictureBottom, box.roomHeight - kLineCssPx);
        assert.ok(Math.abs(box.lineTop - lineTop) < 0.05, `the line at ${box.lineTop}, not ${lineTop}`);

        // Every device pixel of the screenshot is its canvas pixel's colour.
        const indices = await lib.canvasIndices(page, palette);
        const shot = lib.decodePng(await page.screenshot({type: "png"}));
        assert.equal(shot.width, Math.round(width * ratio));
        const x0 = Math.round(left);
        const y0 = Math.round(top);
        let wrong = 0;
        let first = "";
        for (let y = y0; y < Math.min(shot.height, y0 + 200 * scale); ++y) {
          for (let x = x0; x < Math.min(shot.width, x0 + 320 * scale); ++x) {
            const index = indices[Math.floor((y - y0) / scale) * 320 + Math.floor((x - x0) / scale)];
            const at = (y * shot.width + x) * 3;
            if (!shot.rgb.subarray(at, at + 3).equals(palette.subarray(3 * index, 3 * index + 3))) {
              if (!wrong++) first = `(${x}, ${y})`;
            }
          }
        }
        assert.equal(wrong, 0, `${wrong} device pixels are not their canvas pixel's colour; the first at ${first}`);
      });
    }
  } finally {
    await context.close();
  }
});

test("the page is titled Quarnel, loads nothing from another site, and Alt+Enter toggles full screen",
     async () => {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const requests = [];
    page.on("request", request => requests.push(request.url()));
    await page.goto(shared.setUp.url);
    await lib.editorIdle(page, 0);
    assert.equal(await page.title(), "Quarnel");
    const foreign = requests.filter(url => !url.startsWith(`${shared.setUp.server.base}/`));
    assert.deepEqual(foreign, []);
    assert.ok(requests.length > 0);
    // In full screen the line is hidden and the picture takes the largest
    // whole scale of the whole screen; out of it, the line is back with its
    // room taken from the height. At 1280x800 that is 4x against 3x.
    await lib.setViewport(page, {width: 1280, height: 800});
    for (const [expected, lineShown] of [["screen", false], [null, true]]) {
      await page.keyboard.down("Alt");
      await page.keyboard.press("Enter");
      await page.keyboard.up("Alt");
      await lib.waitFor(page, id => (document.fullscreenElement?.id ?? null) === id,
                        {pollMs: 5, timeoutMs: 5000}, expected);
      const room = lineShown ? kLineCssPx : 0;
      await lib.waitFor(page, lineRoom => {
        const screen = document.getElementById("screen");
        const scale = Math.floor(Math.min(screen.clientWidth / 320, (screen.clientHeight - lineRoom) / 200));
        return document.getElementById("canvas").getBoundingClientRect().height === 200 * scale;
      }, {pollMs: 5, timeoutMs: 5000}, room);
      assert.equal(await page.$eval("#message", m => m.checkVisibility()), lineShown, "the line shown");
    }
  } finally {
    await context.close();
  }
});
