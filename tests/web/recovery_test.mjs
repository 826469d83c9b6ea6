// The recovery copy of unsaved work in the browser's storage: written a
// second after an edit with no key pressed, it outlives a tab that is closed
// without its leave question or that crashes, and the next start keeps it
// under a name of its own (the panel lists it, the title says so); a save
// and a discarding exit take it from the storage; a storage that refuses to
// rename it leaves it where it was; one that refuses the copy itself has the
// page say so, once, on the message line under the picture. A copy's commit
// that the storage is slow to finish holds up no key, while a save or a
// discarding exit waits for it. The copy's set is what a save after the same
// keys writes on the scripted PC (web_expected).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

const kCopy = "~QUARNEL.QNL";
const kKept = "~QUARNEL-1.QNL";
const kKeptTitle = `Quarnel - unsaved work from an earlier run is in ${kKept}`;
const kEdits = ["4", "ArrowRight", "3", "ArrowDown", "2", "shift+ArrowRight", "n"];
const kSaveTiles = ["S", ...lib.typed("TILES"), "Enter"];
// Far more than the second the copy waits for; only a copy that never comes
// takes this long.
const kCopyTimeoutMs = 15000;

let scratchCount = 0;
function scratch(what) {
  return path.join(shared.setUp.expect, `${what}-${++scratchCount}`);
}

// The set file that a save as TILES.QNL after the keys writes.
function savedSet(keys, save = kSaveTiles) {
  const expected = lib.expected([...keys, ...save], scratch("saved"));
  return fs.readFileSync(path.join(expected.home, "TILES.QNL"));
}

async function panelFiles(page) {
  return page.$$eval("#files tr", rows => rows.map(r => [r.dataset.name, r.cells[1].textContent]));
}

// The page's clock, the one the program's runs on.
async function pageTime(page) {
  return page.evaluate(() => performance.now());
}

// Polls the storage until the copy holds `bytes`; the page's time since
// `sinceMs` when it did.
async function waitForCopy(page, bytes, sinceMs) {
  for (const end = Date.now() + kCopyTimeoutMs; Date.now() < end;) {
    const stored = (await lib.storedFiles(page)).get(kCopy);
    if (stored && stored.equals(bytes)) return (await pageTime(page)) - sinceMs;
    await new Promise(resolve => setTimeout(resolve, 50));
  }
  assert.fail(`no ${kCopy} with the work in the storage after ${kCopyTimeoutMs} ms`);
}

// The ways a tab ends without the page's leave question.
const kEndings = {
  async closed(page) {
    await page.close({runBeforeUnload: false});
  },
  async crashed(page) {
    const crashed = new Promise(resolve => page.once("error", resolve));
    const session = await page.createCDPSession();
    session.send("Page.crash").catch(() => {});
    await crashed;
    await page.close().catch(() => {});
  },
};

test("the copy reaches the storage a second after the edit, and outlives a tab that dies", async t => {
  const cases = [
    // The copy of a set never saved is the set file alone; after a save it
    // names the file too.
    {name: "a tab closed without its leave question", before: [], edits: kEdits, save: kSaveTiles,
     ending: "closed", belongsTo: "", on: "a set never saved", panel: []},
    // Saved again, the box offers TILES.QNL and asks before replacing it.
    {name: "a crashed tab", before: [...kEdits, ...kSaveTiles], edits: ["ArrowLeft", "Space"],
     save: ["S", "Enter", "y"], ending: "crashed", belongsTo: "TILES.QNL", on: "TILES.QNL",
     panel: [["TILES.QNL", "4,138 bytes"]]},
  ];
  for (const c of cases) {
    // A tab is crashed through the DevTools protocol only.
    const only = c.ending === "crashed" ? lib.chromiumOnly("a tab is crashed through the DevTools protocol") : {};
    await t.test(c.name, only, async () => {
      const set = savedSet([...c.before, ...c.edits], c.save);
      assert.equal(set.length, 4138);
      const copy = Buffer.concat([set, Buffer.from(c.belongsTo, "latin1")]);
      const context = await shared.browser.createBrowserContext();
      try {
        let page = await lib.openPage(shared.browser, shared.setUp.url, {context});
        await lib.steps(page, c.before);
        const editedAt = await pageTime(page);
        await lib.steps(page, c.edits);
        // No key after the edits: the wait for the next key writes the copy.
        const tookMs = await waitForCopy(page, copy, editedAt);
        // (The program's clock counts whole milliseconds.)
        assert.ok(tookMs >= 999, `the copy was written ${tookMs} ms after the first edit, before its second`);

        await kEndings[c.ending](page);
        page = await lib.openPage(shared.browser, shared.setUp.url, {context});
        const kept = [...c.panel, [kKept, `${copy.length.toLocaleString("en")} bytes`]];
        assert.deepEqual(await panelFiles(page), kept);
        const stored = await lib.storedFiles(page);
        assert.deepEqual([...stored.keys()], kept.map(([name]) => name));
        assert.ok(stored.get(kKept).equals(copy), `the stored ${kKept} is not the copy`);
        assert.equal(await page.title(), kKeptTitle);
        const lines = (await page.$eval("#text", e => e.textContent)).split("\n");
        const line = `Quarnel: unsaved work from an earlier run, on ${c.on}, is in ${kKept}; L loads it.`;
        assert.ok(lines.includes(line), `no line "${line}" among ${JSON.stringify(lines)}`);
      } finally {
        await context.close();
      }
    });
  }
});

test("a save and a discarding exit take the copy from the storage", async t => {
  const more = [...kEdits, "ArrowLeft", "Space"];
  const cases = [
    // Esc writes the copy at once, before it asks.
    {name: "Esc and Y", bursts: [{keys: [...kEdits, "Escape"], set: kEdits}], atOnce: true,
     then: ["y"], left: [], title: null},
    // Written over before the save: no earlier copy comes back either.
    {name: "a save", bursts: [{keys: kEdits, set: kEdits}, {keys: ["ArrowLeft", "Space"], set: more}],
     atOnce: false, then: kSaveTiles, left: ["TILES.QNL"], title: "TILES.QNL - Quarnel"},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const copies = c.bursts.map(b => savedSet(b.set));
      assert.equal(new Set(copies.map(copy => copy.toString("base64"))).size, copies.length,
                   "each burst changes the set");
      const context = await shared.browser.createBrowserContext();
      try {
        const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
        for (let i = 0; i < c.bursts.length; ++i) {
          await lib.steps(page, c.bursts[i].keys);
          if (c.atOnce) {
            const stored = (await lib.storedFiles(page)).get(kCopy);
            assert.ok(stored && stored.equals(copies[i]), `no ${kCopy} with the work as the question comes`);
          } else {
            await waitForCopy(page, copies[i], 0);
          }
        }
        // The tab's title marks the unsaved work, and names the file once saved.
        await lib.waitFor(page, () => document.title === "*Quarnel", {pollMs: 5, timeoutMs: 5000})
            .catch(async () => assert.fail(`the title is "${await page.title()}", not "*Quarnel"`));
        await lib.steps(page, c.then);
        if (c.title) {
          await lib.waitFor(page, t => document.title === t, {pollMs: 5, timeoutMs: 5000}, c.title)
              .catch(async () => assert.fail(`the title is "${await page.title()}", not "${c.title}"`));
        }
        assert.deepEqual([...(await lib.storedFiles(page)).keys()], c.left);
        await lib.waitFor(page, n => document.querySelectorAll("#files tr").length === n,
                          {pollMs: 5, timeoutMs: 5000}, c.left.length);
        assert.deepEqual((await panelFiles(page)).map(([name]) => name), c.left);
        assert.equal(await page.evaluate(name => FS.analyzePath(`/quarnel/${name}`).exists, kCopy), false,
                     `${kCopy} still opens in the folder`);
      } finally {
        await context.close();
      }
    });
  }
});

test("a copy the storage will not rename stays under its name until the storage takes it",
     lib.chromiumOnly("the storage quota is set through the DevTools protocol"),
     async () => {
  const copy = savedSet(kEdits);
  const userDataDir = lib.scratchDir("profile");
  let own = await lib.launch(userDataDir);
  try {
    let page = await lib.openPage(own, shared.setUp.url);
    await lib.steps(page, kEdits);
    await waitForCopy(page, copy, 0);
    await kEndings.closed(page);
    // The rename's new record is refused.
    let roomAgain;
    ({browser: own, page, roomAgain} =
         await lib.relaunchWithoutRoom(own, userDataDir, shared.setUp.url, shared.setUp.server.base));
    const stored = await lib.storedFiles(page);
    assert.deepEqual([...stored.keys()], [kCopy]);
    assert.ok(stored.get(kCopy).equals(copy), `the stored ${kCopy} changed`);
    assert.deepEqual(await panelFiles(page), [[kCopy, "4,138 bytes"]]);
    assert.equal(await page.title(), "Quarnel");
    // With room again, the next start keeps it.
    await roomAgain();
    assert.deepEqual(await panelFiles(page), [[kKept, "4,138 bytes"]]);
    assert.equal(await page.title(), kKeptTitle);
  } finally {
    await own.close();
  }
});

test("a copy the storage refuses is said once, on the message line directly under the picture",
     lib.chromiumOnly("the storage quota is set through the DevTools protocol"),
     async () => {
  // The desktop's stderr line; the page's keeper fails a refused write with EIO.
  const line = `Quarnel: could not keep unsaved work in ${kCopy}: I/O error`;
  const userDataDir = lib.scratchDir("profile");
  let own = await lib.launch(userDataDir);
  try {
    // The storage exists (opened once), and then has room for nothing more.
    let page = await lib.openPage(own, shared.setUp.url);
    ({browser: own, page} =
         await lib.relaunchWithoutRoom(own, userDataDir, shared.setUp.url, shared.setUp.server.base));
    await lib.setViewport(page, {width: 1280, height: 800});
    await lib.steps(page, kEdits);
    await lib.waitFor(page, () => document.getElementById("message").textContent !== "",
                      {pollMs: 50, timeoutMs: kCopyTimeoutMs});
    const shown = () => page.evaluate(() => {
      const message = document.getElementById("message");
      const canvas = document.getElementById("canvas").getBoundingClientRect();
      const box = message.getBoundingClientRect();
      return {text: message.textContent, visible: message.checkVisibility(), top: box.top,
              bottom: box.bottom, pictureBottom: canvas.bottom, windowHeight: innerHeight};
    });
    const first = await shown();
    assert.equal(first.text, line);
    assert.ok(first.visible, "the line is hidden");
    assert.equal(first.top, first.pictureBottom, "the line is not directly under the picture");
    assert.ok(first.bottom <= first.windowHeight, "the line is below the first screenful");
    assert.equal(first.pictureBottom - (await page.$eval("#canvas", c => c.getBoundingClientRect().top)), 600,
                 "the picture is not 3x at 1280x800");
    // Later copies fail too, and are not said again.
    await page.$eval("#message", m => { m.textContent = ""; });
    await lib.steps(page, ["ArrowLeft", "Space"]);
    await new Promise(resolve => setTimeout(resolve, 2000));
    assert.equal((await shown()).text, "", "the line came again");
    assert.deepEqual([...(await lib.storedFiles(page)).keys()], []);
  } finally {
    await own.close();
  }
});

test("a slow commit of the copy holds up no key; a save and Esc and Y wait for it", async t => {
  const cases = [
    {name: "a save", then: kSaveTiles, left: ["TILES.QNL"]},
    {name: "Esc and Y", then: ["Escape", "y"], left: []},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const context = await shared.browser.createBrowserContext();
      try {
        const page = await context.newPage();
        page.on("pageerror", error => console.error("page error:", error.message));
        await page.evaluateOnNewDocument(lib.kHoldCommits);
        await page.goto(shared.setUp.url);
        await lib.editorIdle(page, 0);
        await lib.steps(page, kEdits);
        await page.evaluate(() => { window.quarnelHold = true; });
        // A second after the edits the copy's commit starts, and is held.
        await lib.waitFor(page, () => window.quarnelHeld.length > 0, {pollMs: 20, timeoutMs: 5000});
        for (const key of ["ArrowLeft", "Space", "ArrowDown"]) {
          const waits = await lib.keyWaits(page);
          await lib.typeKey(page, key);
          const answered = await lib.waitFor(page,
              w => Module.quarnelWaiting === true && Module.quarnelKeyWaits > w,
              {pollMs: 1, timeoutMs: 3000}, waits).then(() => true, () => false);
          assert.ok(answered, `${key} waited for the copy's commit`);
        }
        // The last key of the save or the exit waits for the held commit.
        await lib.steps(page, c.then.slice(0, -1));
        const waits = await lib.keyWaits(page);
        await lib.typeKey(page, c.then[c.then.length - 1]);
        await new Promise(resolve => setTimeout(resolve, 300));
        assert.ok(await page.evaluate(() => window.quarnelHeld.length > 0), "the held commit went through");
        assert.equal((await lib.storedFiles(page)).has("TILES.QNL"), false,
                     "the save's commit came before the copy's");
        await page.evaluate(() => window.quarnelRelease());
        if (c.left.length > 0) await lib.editorIdle(page, waits);
        else await lib.waitForTextMode(page);
        assert.deepEqual([...(await lib.storedFiles(page)).keys()], c.left);
      } finally {
        await context.close();
      }
    });
  }
});

test("a copy the storage refuses is told once, though its commit is not awaited",
     lib.chromiumOnly("the storage quota is set through the DevTools protocol"),
     async () => {
  // (The page's C library says EIO in words of its own.)
  const kLine = "Quarnel: could not keep unsaved work in ~QUARNEL.QNL: I/O error";
  const count = async page => (await page.$eval("#text", e => e.textContent)).split("\n")
                                  .filter(line => line === kLine).length;
  const userDataDir = lib.scratchDir("profile");
  let own = await lib.launch(userDataDir);
  try {
    // The storage made once with room, then refusing what would grow it.
    let page = await lib.openPage(own, shared.setUp.url);
    await kEndings.closed(page);
    ({browser: own, page} =
         await lib.relaunchWithoutRoom(own, userDataDir, shared.setUp.url, shared.setUp.server.base));
    await lib.steps(page, kEdits);
    await lib.waitFor(page, line => document.getElementById("text").textContent.includes(line),
                      {pollMs: 20, timeoutMs: kCopyTimeoutMs}, kLine);
    // Tried again after the next edit and before the exit question; told once.
    await lib.steps(page, ["ArrowLeft", "Space"]);
    await new Promise(resolve => setTimeout(resolve, 1500));
    await lib.steps(page, ["Escape"]);
    await new Promise(resolve => setTimeout(resolve, 300));
    assert.equal(await count(page), 1);
    assert.deepEqual([...(await lib.storedFiles(page)).keys()], []);
  } finally {
    await own.close();
  }
});
