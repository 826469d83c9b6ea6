// The exit in the page: Esc (and Y where the editor asks) shows the two exit
// lines in place of the screen and a button to start again, which brings
// back the start-up screen, the stored frame of the window tests.
import assert from "node:assert/strict";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const kExitLines = "Quarnel - Game Boy char set editor by Morva\nThank you for using Quarnel.\n";

const shared = lib.shareBrowser();

test("Esc, then Y where asked, shows the exit lines; Start again starts afresh", async t => {
  const {palette} = lib.expected([], path.join(shared.setUp.expect, "palette"));
  const startup = lib.readPgm(path.join(lib.env("QUARNEL_TEST_DATA"), "window", "startup.pgm"));
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
    for (const [name, keys] of [["nothing unsaved", ["Escape"]], ["unsaved work", ["4", "Escape", "y"]]]) {
      await t.test(name, async () => {
        await lib.steps(page, keys);
        assert.equal(await lib.waitForTextMode(page), kExitLines);
        const waits = await lib.keyWaits(page);
        await page.click("#again");
        await lib.editorIdle(page, waits);
        assert.equal(await page.$eval("#text", e => e.hidden), true, "the exit lines are gone");
        assert.equal(lib.frameDifference(await lib.canvasIndices(page, palette), startup), "");
      });
    }
  } finally {
    await context.close();
  }
});
