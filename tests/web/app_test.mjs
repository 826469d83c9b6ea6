// The page as a visitor meets it: under the strict Content-Security-Policy
// that lib.serve sends it runs and is styled with no violation reported; the
// first keys are on the message line's place, seen in the first screenful at
// a laptop's and a phone's size with no mouse move, with a link to the panel;
// Chromium's accessibility tree names the picture and holds, in a polite
// live region, what the editor says after a move, an edit, a dialog, a save,
// and for keys typed ahead of a save, each key's own sentences.
import assert from "node:assert/strict";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

const kHint = "Arrows move · 1–4 draw · S save · L load · X export · Esc quit · Files and keys";

test("under the strict policy the page is styled and runs with no violation", async () => {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await lib.watchViolations(page);
    const response = await page.goto(shared.setUp.url);
    assert.equal(response.headers()["content-security-policy"], lib.kPolicy);
    await lib.editorIdle(page, 0);
    // The style sheet applies: the screen fills the window, the canvas is placed.
    const styled = await page.evaluate(() => ({
      screen: document.getElementById("screen").getBoundingClientRect().height,
      window: innerHeight,
      canvas: getComputedStyle(document.getElementById("canvas")).position,
      rendering: getComputedStyle(document.getElementById("canvas")).imageRendering,
    }));
    assert.deepEqual(styled, {screen: styled.window, window: styled.window, canvas: "absolute",
                              rendering: "pixelated"});
    // An edit, a save through the file-name box, a download of the saved file.
    await lib.steps(page, ["4", "S", ...lib.typed("CSP"), "Enter"]);
    await page.waitForSelector('#files tr[data-name="CSP.QNL"]');
    await page.click('#files tr[data-name="CSP.QNL"] button');
    await lib.typeAndWait(page, "ArrowRight");
    assert.deepEqual(await page.evaluate(() => quarnelViolations), []);
    // The watch sees what the policy blocks: an inline style is refused.
    await page.evaluate(() => document.body.setAttribute("style", "color: red"));
    await lib.waitFor(page, () => quarnelViolations.length > 0, {pollMs: 5, timeoutMs: 5000});
    assert.match((await page.evaluate(() => quarnelViolations))[0], /^style-src/);
  } finally {
    await context.close();
  }
});

test("the first keys and a link to the panel are seen at once, below the picture", async t => {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
    // The window and the picture's scale there.
    for (const [width, height, scale] of [[1280, 800, 3], [360, 640, 1]]) {
      await t.test(`${width}x${height}`, async () => {
        await lib.setViewport(page, {width, height});
        await lib.waitFor(page, k => document.getElementById("canvas").getBoundingClientRect().width === 320 * k,
                          {pollMs: 5, timeoutMs: 5000}, scale);
        const seen = await page.evaluate(() => {
          const hint = document.getElementById("hint");
          const link = document.getElementById("hint-link");
          const range = document.createRange();
          range.selectNodeContents(hint);
          const text = range.getBoundingClientRect();
          const box = e => e.getBoundingClientRect();
          const style = getComputedStyle(hint);
          return {text: hint.textContent.replace(/\s+/g, " ").trim(), visible: hint.checkVisibility(),
                  linkVisible: link.checkVisibility(), opacity: style.opacity, colour: style.color,
                  textBox: {top: text.top, bottom: text.bottom, left: text.left, right: text.right},
                  link: {top: box(link).top, bottom: box(link).bottom, left: box(link).left,
                         right: box(link).right},
                  canvasBottom: box(document.getElementById("canvas")).bottom,
                  width: document.documentElement.clientWidth, height: innerHeight,
                  scrollY: scrollY};
        });
        assert.equal(seen.text, kHint);
        assert.equal(seen.visible, true, "the hint shows");
        assert.equal(seen.linkVisible, true, "the link shows");
        assert.equal(seen.opacity, "1");
        assert.notEqual(seen.colour, "rgb(0, 0, 0)", "not black on the black page");
        assert.equal(seen.scrollY, 0);
        for (const [name, box] of [["the hint", seen.textBox], ["the link", seen.link]]) {
          assert.ok(box.top >= seen.canvasBottom - 0.5, `${name} is below the picture: ${JSON.stringify(seen)}`);
          assert.ok(box.bottom <= seen.height && box.left >= 0 && box.right <= seen.width,
                    `${name} is in the first screenful: ${JSON.stringify(seen)}`);
        }
      });
    }

    await t.test("a message takes the line; the hint is back once it is empty", async () => {
      await lib.setViewport(page, {width: 1280, height: 800});
      await page.$eval("#message", m => { m.textContent = "Uploaded A.QNL."; });
      assert.equal(await page.$eval("#hint", h => h.checkVisibility()), false);
      await page.$eval("#message", m => { m.textContent = ""; });
      assert.equal(await page.$eval("#hint", h => h.checkVisibility()), true);
    });

    await t.test("the link shows the panel even when it was hidden, and the editor keeps the keys",
                 async () => {
      await page.evaluate(() => { document.getElementById("panel").hidden = true; });
      await page.click("#hint-link");
      await lib.waitFor(page, () => {
        const panel = document.getElementById("panel").getBoundingClientRect();
        return !document.getElementById("panel").hidden && panel.top < innerHeight && panel.bottom > 0;
      }, {pollMs: 5, timeoutMs: 5000});
      assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
      const waits = await lib.keyWaits(page);
      await lib.typeAndWait(page, "ArrowRight");
      assert.ok((await lib.keyWaits(page)) > waits);
    });
  } finally {
    await context.close();
  }
});

// The accessibility tree's polite live region, as a screen reader reads it,
// and the canvas's node.
async function accessible(page) {
  const nodes = [];
  const walk = node => {
    nodes.push(node);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot());
  const live = nodes.filter(n => n.live === "polite");
  assert.equal(live.length, 1, "one polite live region");
  const text = (live[0].children || []).map(n => n.name).join("");
  const images = nodes.filter(n => n.role === "image").map(n => n.name);
  return {text, images};
}

// What the polite live region says: read from the accessibility tree in
// Chromium; in Firefox, where puppeteer reads the tree through the DevTools
// protocol alone, from the page's one polite live region itself.
async function spokenText(page) {
  if (!lib.kInFirefox) return (await accessible(page)).text;
  return page.evaluate(() => {
    const live = document.querySelectorAll('[aria-live="polite"]');
    return live.length === 1 ? live[0].textContent : `${live.length} polite live regions`;
  });
}

test("a screen reader is told what the picture shows, through a polite live region",
     lib.chromiumOnly("puppeteer reads the accessibility tree through the DevTools protocol"), async t => {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
    assert.deepEqual((await accessible(page)).images, ["Quarnel: the tile editor's screen"]);
    // Keys, and what the live region says once the editor has answered the
    // last of them. Character 0 is cleared first, so its colours follow from
    // the keys alone.
    const cases = [
      ["a clear (an edit)", ["Delete"], "Cleared Char Under Cursor Character 0, dot 0, 0, Color 1."],
      ["a move", ["ArrowRight"], "Character 0, dot 1, 0, Color 1."],
      ["a dot set, the brush too", ["3"], "Character 0, dot 1, 0, Color 3. Brush Color 3."],
      ["a dot toggled", ["Space"], "Character 0, dot 1, 0, Color 2."],
      ["a move down", ["ArrowDown"], "Character 0, dot 1, 1, Color 1."],
      ["the save dialog", ["S"], '"Save" Requested... Enter File Name To Save. File: .QNL'],
      ["a name typed", ["A"], "A.QNL"],
      ["and edited", ["B", "Backspace"], "A.QNL"],
      ["the save", ["Enter"], '"Save" Successful'],
      ["the leave question", ["4", "Escape"], "Work Not Saved! Do you really want to exit? (Y/N)"],
      ["its answer, then a move", ["n", "ArrowLeft"], "Character 0, dot 0, 1, Color 1."],
    ];
    for (const [name, keys, said] of cases) {
      await t.test(name, async () => {
        await lib.steps(page, keys);
        assert.equal((await accessible(page)).text, said);
      });
    }
    await t.test("the page's own message line is said too", async () => {
      await page.click("#hint-link");
      await page.waitForSelector('#files tr[data-name="A.QNL"]');
      page.once("dialog", dialog => dialog.accept());
      await page.click('#files tr[data-name="A.QNL"] button:nth-of-type(2)');
      await lib.waitFor(page, () => document.getElementById("message").textContent !== "",
                        {pollMs: 5, timeoutMs: 5000});
      assert.equal((await accessible(page)).text, "Deleted A.QNL.");
    });
    await t.test("nothing of it is seen", async () => {
      const box = await page.$eval("#spoken", e => {
        const r = e.getBoundingClientRect();
        return {width: r.width, height: r.height, clip: getComputedStyle(e).clipPath};
      });
      assert.ok(box.width <= 1 && box.height <= 1, JSON.stringify(box));
      assert.equal(box.clip, "inset(50%)");
    });
  } finally {
    await context.close();
  }
});

test("the sentences that answer one key are joined until the program takes the next, typed ahead or not",
     async t => {
  // Keys typed while a save waits for the storage's commit (held back, as a
  // slow disk would), and what the live region says once all are answered:
  // the last key's sentences alone, all of them, none of the save's.
  const cases = [
    ["a move", ["ArrowRight"], "Character 0, dot 1, 0, Color 1."],
    ["a clear, which says two sentences", ["Delete"],
     "Cleared Char Under Cursor Character 0, dot 0, 0, Color 1."],
    ["a clear, then a move", ["Delete", "ArrowRight"], "Character 0, dot 1, 0, Color 1."],
  ];
  for (const [name, ahead, said] of cases) {
    await t.test(name, async () => {
      const context = await shared.browser.createBrowserContext();
      try {
        const page = await context.newPage();
        await page.evaluateOnNewDocument(lib.kHoldCommits);
        await page.goto(shared.setUp.url);
        await lib.editorIdle(page, 0);
        await lib.steps(page, ["S", "A"]);
        await page.evaluate(() => { window.quarnelHold = true; });
        const waits = await lib.keyWaits(page);
        await lib.typeKey(page, "Enter");
        await lib.waitFor(page, () => window.quarnelHeld.length > 0, {timeoutMs: 5000});
        for (const key of ahead) await lib.typeKey(page, key);
        assert.equal(await page.evaluate(() => Module.quarnelWaiting), false, "the save is still under way");
        await page.evaluate(() => window.quarnelRelease());
        await lib.editorIdle(page, waits);
        assert.equal(await spokenText(page), said);
      } finally {
        await context.close();
      }
    });
  }
});
