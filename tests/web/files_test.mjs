// Files kept in the browser: a save survives a reload and a browser restart,
// downloads are the desktop editor's bytes for the same keys, uploads load
// by their name (or by the typable name the panel shows), an upload that is
// no set file is refused with the converter's reason and the panel offers
// the converter's forms for set files only, Delete removes,
// both ask first, a name outside the folder fails like a missing directory,
// a refused storage fails the save and keeps the old file, two tabs never
// both own the folder, and the page asks before leaving unsaved work.
// Expectations come from web_expected: the scripted PC's frames and files.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const shared = lib.shareBrowser();

const kEdits = ["4", "ArrowRight", "3", "ArrowDown", "2", "shift+ArrowRight", "n"];
const kSaveTiles = ["S", ...lib.typed("TILES"), "Enter"];
const kLoadTiles = ["L", ...lib.typed("TILES"), "Enter"];
const kExportTiles = ["X", ...lib.typed("TILES"), "Enter"];

let scratchCount = 0;
function scratch(what) {
  return path.join(shared.setUp.expect, `${what}-${++scratchCount}`);
}

// A page in a context of its own (its own storage), closed afterwards.
async function withPage(body) {
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
    await body(page, context);
  } finally {
    await context.close();
  }
}

async function showsFrame(page, expectedFrame, palette, what) {
  assert.equal(lib.frameDifference(await lib.canvasIndices(page, palette), expectedFrame), "", what);
}

async function panelFiles(page) {
  return page.$$eval("#files tr", rows => rows.map(r => [r.dataset.name, r.cells[1].textContent]));
}

async function panelButton(page, name, label) {
  const buttons = await page.$$(`#files tr[data-name="${name}"] button`);
  for (const button of buttons) {
    if ((await button.evaluate(b => b.textContent)) === label) return button;
  }
  assert.fail(`no ${label} button for ${name} in the panel`);
}

// Clicks Download and waits for the whole file in `dir`.
async function download(page, context, name, dir) {
  const downloads = await lib.keepDownloads(shared.browser, context, dir);
  try {
    await (await panelButton(page, name, "Download")).click();
    const bytes = await downloads.whole(name);
    assert.ok(bytes, `no download of ${name}`);
    return bytes;
  } finally {
    await downloads.close();
  }
}

// Answers the page's next confirm() and tells what it asked.
function answerNext(page, accept) {
  return new Promise(resolve => {
    page.once("dialog", async dialog => {
      const message = dialog.message();
      await (accept ? dialog.accept() : dialog.dismiss());
      resolve(message);
    });
  });
}

const upload = lib.upload;

test("a save survives a reload and a browser restart, and loads as it was saved", async () => {
  // A reload starts the editor afresh, as an exit and a new start do.
  const keys = [...kEdits, ...kSaveTiles, "Escape", "restart", ...kLoadTiles];
  const expected = lib.expected(keys, scratch("reload"));
  const userDataDir = lib.scratchDir("profile");
  let own = await lib.launch(userDataDir);
  try {
    let page = await lib.openPage(own, shared.setUp.url);
    await lib.steps(page, [...kEdits, ...kSaveTiles]);
    await page.reload();
    await lib.editorIdle(page, 0);
    await lib.steps(page, kLoadTiles);
    await showsFrame(page, expected.last, expected.palette, "after a reload");
    await own.close();
    own = await lib.launch(userDataDir);
    page = await lib.openPage(own, shared.setUp.url);
    await lib.steps(page, kLoadTiles);
    await showsFrame(page, expected.last, expected.palette, "after a browser restart");
  } finally {
    await own.close();
  }
});

test("the page as one file, opened from disk, keeps a save over a reload and a browser restart",
     async () => {
  const file = path.join(lib.env("QUARNEL_PAGE_DIR"), "quarnel.html");
  assert.ok(fs.existsSync(file), `no single-file page ${file}`);
  const url = `file://${file}`;
  const keys = [...kEdits, ...kSaveTiles, "Escape", "restart", ...kLoadTiles];
  const expected = lib.expected(keys, scratch("single"));
  const userDataDir = lib.scratchDir("profile");
  let own = await lib.launch(userDataDir);
  try {
    let page = await lib.openPage(own, url);
    await lib.steps(page, [...kEdits, ...kSaveTiles]);
    await page.reload();
    await lib.editorIdle(page, 0);
    assert.deepEqual(await panelFiles(page), [["TILES.QNL", "4,138 bytes"]]);
    await own.close();
    own = await lib.launch(userDataDir);
    page = await lib.openPage(own, url);
    await lib.steps(page, kLoadTiles);
    await showsFrame(page, expected.last, expected.palette, "after a browser restart");
  } finally {
    await own.close();
  }
});

test("downloads after a save and an export are the desktop editor's files", async () => {
  const keys = [...kEdits, ...kSaveTiles, ...kExportTiles];
  const expected = lib.expected(keys, scratch("download"));
  await withPage(async (page, context) => {
    await lib.steps(page, keys);
    // The panel follows each save and export.
    await lib.waitFor(page, () => document.querySelectorAll("#files tr").length === 2, {pollMs: 5});
    assert.deepEqual(await panelFiles(page),
                     [["TILES.INC", "23,249 bytes"], ["TILES.QNL", "4,138 bytes"]]);
    const dir = scratch("downloads");
    for (const name of ["TILES.QNL", "TILES.INC"]) {
      const bytes = await download(page, context, name, dir);
      assert.ok(bytes.equals(fs.readFileSync(path.join(expected.home, name))), `${name} differs`);
    }
  });
});

test("an uploaded set file loads by its name", async () => {
  // The file: what the desktop editor saves after the edits.
  const made = lib.expected([...kEdits, "S", ...lib.typed("MYSET"), "Enter"], scratch("made"));
  const keys = [...kEdits, "S", ...lib.typed("MYSET"), "Enter", "Escape", "restart", "L",
                ...lib.typed("MYSET"), "Enter"];
  const expected = lib.expected(keys, scratch("upload"));
  await withPage(async page => {
    assert.equal(await upload(page, path.join(made.home, "MYSET.QNL")), "Uploaded MYSET.QNL.");
    assert.deepEqual(await panelFiles(page), [["MYSET.QNL", "4,138 bytes"]]);
    await lib.steps(page, ["L", ...lib.typed("MYSET"), "Enter"]);
    await showsFrame(page, expected.last, expected.palette, "after loading the upload");
  });
});

test("an upload whose name cannot be typed takes the name the panel shows, and loads by it",
     async t => {
  const made = lib.expected([...kEdits, ...kSaveTiles], scratch("made"));
  const source = fs.readFileSync(path.join(made.home, "TILES.QNL"));
  // Each character the file-name box cannot type (and \ and :, which it
  // types as a separator and a drive) becomes -, the name cut to 25.
  const cases = [
    ["my set (1).QNL", "my-set--1-.QNL"],
    ["Ünïcödé.QNL", "-n-c-d-.QNL"],
    ["A:B\\C.QNL", "A-B-C.QNL"],
    ["a_very_long_name_for_one_set.QNL", "a-very-long-name-for-one-"],
    ["plain~+-.QNL", "plain~+-.QNL"],
  ];
  await withPage(async page => {
    for (const [original, mapped] of cases) {
      await t.test(original, async () => {
        const dir = scratch("names");
        fs.mkdirSync(dir, {recursive: true});
        fs.writeFileSync(path.join(dir, original), source);
        const message = await upload(page, path.join(dir, original));
        assert.ok(message.includes(mapped), `the message names ${mapped}: ${message}`);
        assert.ok((await panelFiles(page)).some(([name]) => name === mapped), `the panel lists ${mapped}`);
      });
    }
    // The mapped name, typed in front of the offered ".QNL", loads it.
    const expected = lib.expected([...kEdits, "S", ...lib.typed("my-set--1-"), "Enter", "Escape", "restart",
                                   "L", ...lib.typed("my-set--1-"), "Enter"], scratch("mapped"));
    await lib.steps(page, ["L", ...lib.typed("my-set--1-"), "Enter"]);
    await showsFrame(page, expected.last, expected.palette, "after loading by the mapped name");
  });
});

test("an upload over a file and a Delete ask first; an upload over 1 MiB is refused", async () => {
  const dir = scratch("ask");
  fs.mkdirSync(dir, {recursive: true});
  const first = path.join(dir, "SAME.QNL");
  const firstSet = lib.setFile(1);
  const secondSet = lib.setFile(2, lib.kSetFileBytes + 10);
  fs.writeFileSync(first, firstSet);
  await withPage(async page => {
    await upload(page, first);
    fs.writeFileSync(first, secondSet);
    const bytesOf = async () => Buffer.from(await page.evaluate(() => Array.from(FS.readFile("/quarnel/SAME.QNL"))));

    let asked = answerNext(page, false);
    assert.match(await upload(page, first), /not uploaded/);
    assert.match(await asked, /Replace SAME\.QNL/);
    assert.ok((await bytesOf()).equals(firstSet), "the first upload stays");
    asked = answerNext(page, true);
    assert.match(await upload(page, first), /Uploaded SAME\.QNL/);
    await asked;
    assert.ok((await bytesOf()).equals(secondSet), "the second upload replaced it");

    asked = answerNext(page, false);
    await (await panelButton(page, "SAME.QNL", "Delete")).click();
    assert.match(await asked, /Delete SAME\.QNL/);
    assert.deepEqual((await panelFiles(page)).map(f => f[0]), ["SAME.QNL"]);
    asked = answerNext(page, true);
    await (await panelButton(page, "SAME.QNL", "Delete")).click();
    await asked;
    await lib.waitFor(page, () => document.querySelectorAll("#files tr").length === 0, {pollMs: 5});
    // Gone from the storage too: a reload does not bring it back.
    await page.reload();
    await lib.editorIdle(page, 0);
    assert.deepEqual(await panelFiles(page), []);

    const big = path.join(dir, "BIG.QNL");
    fs.writeFileSync(big, Buffer.alloc(1024 * 1024 + 1));
    assert.match(await upload(page, big), /BIG\.QNL is not uploaded: it is larger than 1 MiB/);
    assert.deepEqual(await panelFiles(page), []);
  });
});

// A set file with one byte of its header changed ("8x8" made "8x9").
function badHeader(set) {
  const bytes = Buffer.from(set);
  bytes[11] = "9".charCodeAt(0);
  return bytes;
}

test("an upload that is neither a set file nor convertible is refused with the converter's reason",
     async () => {
  const dir = scratch("refused");
  const goodDir = scratch("good");
  fs.mkdirSync(dir, {recursive: true});
  fs.mkdirSync(goodDir, {recursive: true});
  const good = lib.setFile(5);
  fs.writeFileSync(path.join(goodDir, "GOOD.QNL"), good);
  // An include file as the editor exports one, which nothing in the page reads.
  fs.writeFileSync(path.join(dir, "SOURCE.QNL"), good);
  lib.run(lib.env("QUARNEL_CONVERT"), [path.join(dir, "SOURCE.QNL"), path.join(dir, "TILES.INC")]);
  // Name, bytes (none: the file is in place already), and the form the
  // desktop converter is told to read it as where its ending names none.
  const cases = [
    ["EMPTY.QNL", Buffer.alloc(0)],
    ["JUNK.QNL", Buffer.from("junk")],
    ["NOTES.TXT", Buffer.from("Notes on the tiles, a line longer than the set file's header.\n"), "qnl"],
    ["HEADER.QNL", good.subarray(0, lib.kSetFileHeader.length)],
    ["CUT.QNL", good.subarray(0, 1000)],
    ["ALMOST.QNL", good.subarray(0, lib.kSetFileBytes - 1)],
    ["BADHEAD.QNL", badHeader(good)],
    ["TILES.INC", null],
    // Over a stored file of the same name: refused unasked, the old one kept.
    ["GOOD.QNL", Buffer.from("not a set file at all, and long enough to hold a header")],
  ];
  await withPage(async page => {
    const asked = [];
    page.on("dialog", dialog => {
      asked.push(dialog.message());
      dialog.dismiss();
    });
    const folder = () => page.evaluate(() => FS.readdir("/quarnel").filter(n => n !== "." && n !== ".."));
    assert.equal(await upload(page, path.join(goodDir, "GOOD.QNL")), "Uploaded GOOD.QNL.");
    for (const [name, bytes, from = null] of cases) {
      if (bytes) fs.writeFileSync(path.join(dir, name), bytes);
      const reason = lib.desktopFault(dir, name, from);
      assert.equal(await upload(page, path.join(dir, name)), `${name}: ${reason}; it is not uploaded.`);
      const stored = await lib.storedFiles(page);
      assert.deepEqual([...stored.keys()], ["GOOD.QNL"], `stored after ${name}`);
      assert.ok(stored.get("GOOD.QNL").equals(good), `the stored GOOD.QNL after ${name}`);
      assert.deepEqual(await folder(), ["GOOD.QNL"], `the folder after ${name}`);
    }
    assert.deepEqual(asked, [], "a refused upload asks nothing");
    // The ending does not decide: a set file under an include file's name
    // is a set file.
    fs.writeFileSync(path.join(dir, "SET.INC"), good);
    assert.equal(await upload(page, path.join(dir, "SET.INC")), "Uploaded SET.INC.");
    assert.deepEqual(await folder(), ["GOOD.QNL", "SET.INC"]);
  });
});

test("the panel offers the converter's forms for set files only, as the editor's load reads one",
     async () => {
  const set = lib.setFile(7);
  const lower = Buffer.concat([Buffer.from(lib.kSetFileHeader.toString("latin1").toLowerCase(), "latin1"),
                               set.subarray(lib.kSetFileHeader.length)]);
  const forms = ["Download", "Delete", ".QNL", ".INC", ".png", ".2bpp", ".c", ".h", ".asm"];
  const plain = ["Download", "Delete"];
  // Files the storage holds, as an older page or another program may have
  // left them, and the buttons each one's row shows.
  const cases = [
    ["SET.QNL", set, forms],
    ["LOWER.QNL", lower, forms],
    ["LONGER.QNL", lib.setFile(8, lib.kSetFileBytes + 100), forms],
    ["CUT.QNL", set.subarray(0, lib.kSetFileBytes - 1), plain],
    ["HEADER.QNL", set.subarray(0, lib.kSetFileHeader.length), plain],
    ["BADHEAD.QNL", badHeader(set), plain],
    ["JUNK.BIN", Buffer.from("junk"), plain],
    ["EMPTY.QNL", Buffer.alloc(0), plain],
  ];
  await withPage(async page => {
    await lib.putStored(page, cases.map(([name, bytes]) => [name, bytes]));
    await page.reload();
    await lib.editorIdle(page, 0);
    // And the editor's own save and export.
    await lib.steps(page, [...kSaveTiles, ...kExportTiles]);
    await lib.waitFor(page, n => document.querySelectorAll("#files tr").length === n, {}, cases.length + 2);
    const rows = await page.$$eval("#files tr", trs => trs.map(r => [
      r.dataset.name, [...r.querySelectorAll("button")].map(b => b.textContent)]));
    const byName = (a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
    assert.deepEqual(rows, [...cases.map(([name, , buttons]) => [name, buttons]), ["TILES.INC", plain],
                            ["TILES.QNL", forms]].sort(byName));
  });
});

test("a typed name outside the folder fails like a save into a missing directory", async t => {
  const clear = ["S", "Delete", "Delete", "Delete", "Delete"];
  const expected = lib.expected([...kEdits, ...clear, ...lib.typed("NODIR\\X.QNL"), "Enter"],
                                scratch("outside"));
  for (const name of ["..\\X.QNL", "C:\\GFX\\X.QNL", "..\\..\\X.QNL"]) {
    await t.test(name, async () => {
      await withPage(async page => {
        await lib.steps(page, [...kEdits, ...clear, ...lib.typed(name), "Enter"]);
        await showsFrame(page, expected.last, expected.palette, "after the refused save");
        const written = await page.evaluate(() => ["/", "/quarnel", "/GFX", "/tmp"].flatMap(d => {
          try {
            return FS.readdir(d).filter(n => n.includes("X.QNL")).map(n => d + "/" + n);
          } catch (e) {
            return [];
          }
        }));
        assert.deepEqual(written, []);
      });
    });
  }
});

test("a write the storage refuses fails like a write into a missing directory; the old file stays",
     lib.chromiumOnly("the storage quota is set through the DevTools protocol"),
     async () => {
  const clear = Array(9).fill("Delete");  // the offered "TILES.QNL"
  // The old include file is the export of the set before the edits, so
  // that the refused export's would differ from it.
  const before = [...kExportTiles, ...kEdits, ...kSaveTiles];
  // The page is opened again for the refusal, as the editor started again.
  const again = [...before, "Escape", "restart", ...kEdits, ...kLoadTiles];
  const refusedExport = ["X", ...lib.typed("NODIR\\TILES"), "Enter"];
  const expected = lib.expected([...again, ...refusedExport, "S", ...clear,
                                 ...lib.typed("NODIR\\B.QNL"), "Enter"], scratch("refused"));
  // A browser of its own, for a quota (see relaunchWithoutRoom).
  const userDataDir = lib.scratchDir("profile");
  let own = await lib.launch(userDataDir);
  try {
    let page = await lib.openPage(own, shared.setUp.url);
    await lib.steps(page, before);
    let roomAgain;
    ({browser: own, page, roomAgain} =
         await lib.relaunchWithoutRoom(own, userDataDir, shared.setUp.url, shared.setUp.server.base));
    await lib.steps(page, [...kEdits, ...kLoadTiles, "X", ...lib.typed("TILES"), "Enter", "y"]);
    await showsFrame(page, expected.frame(again.length + refusedExport.length - 1), expected.palette,
                     "after the refused export over a file");
    await lib.steps(page, ["S", ...clear, ...lib.typed("B.QNL"), "Enter"]);
    await showsFrame(page, expected.last, expected.palette, "after the refused save");
    await roomAgain();
    assert.deepEqual(await panelFiles(page), [["TILES.INC", "23,249 bytes"], ["TILES.QNL", "4,138 bytes"]]);
    const stored = await lib.storedFiles(page);
    for (const name of ["TILES.INC", "TILES.QNL"]) {
      assert.ok(stored.get(name).equals(fs.readFileSync(path.join(expected.home, name))), `${name} is the old file`);
    }
  } finally {
    await own.close();
  }
});

test("one tab at a time owns the folder; another takes over only when asked", async () => {
  const context = await shared.browser.createBrowserContext();
  try {
    const first = await lib.openPage(shared.browser, shared.setUp.url, {context});
    const second = await context.newPage();
    await second.goto(shared.setUp.url);
    await second.waitForSelector("#elsewhere:not([hidden])");
    assert.equal(await second.evaluate(() => window.Module.quarnelWaiting), undefined,
                 "the second tab does not start the editor by itself");
    // The offer tells where the other tab's unsaved work goes: its recovery copy.
    const offer = (await second.$eval("#elsewhere", e => e.textContent)).replace(/\s+/g, " ");
    assert.match(offer, /what is unsaved there is kept in its recovery copy/);
    assert.doesNotMatch(offer, /lost/);
    await lib.steps(first, [...kEdits, ...kSaveTiles]);
    await second.click("#take-over");
    await lib.editorIdle(second, 0);
    await first.waitForSelector("#elsewhere:not([hidden])");
    assert.deepEqual((await panelFiles(second)).map(f => f[0]), ["TILES.QNL"]);
    // The first tab's editor is stopped: its keys reach nothing, its saves
    // nothing.
    assert.equal(await first.evaluate(() => document.getElementById("canvas").hidden), true);
    const waits = await lib.keyWaits(first);
    await first.keyboard.press("4");
    await first.keyboard.press("S");
    assert.equal(await lib.keyWaits(first), waits, "the first tab's editor took a key");
    await lib.steps(second, ["S", "Delete", "Delete", "Delete", "Delete", "Delete", "Delete", "Delete",
                             "Delete", "Delete", ...lib.typed("B.QNL"), "Enter"]);
    await second.reload();
    await lib.editorIdle(second, 0);
    assert.deepEqual((await panelFiles(second)).map(f => f[0]), ["B.QNL", "TILES.QNL"]);
  } finally {
    await context.close();
  }
});

test("leaving the page asks exactly when there is unsaved work", async t => {
  const cases = [
    ["fresh", [], false],
    ["after an edit", ["4"], true],
    ["after a move only", ["ArrowRight", "shift+ArrowDown"], false],
    ["after a save", ["4", ...kSaveTiles], false],
    ["after a save and nothing to undo", ["4", ...kSaveTiles, "Backspace"], false],
    ["after a save, an edit and its undo", ["4", ...kSaveTiles, "4", "Backspace"], true],
    ["after a failed load", ["4", "L", ...lib.typed("NONE"), "Enter"], true],
    ["after the exit question answered no", ["4", "Escape", "n"], true],
    ["after the exit", ["4", "Escape", "y"], false],
  ];
  for (const [name, keys, asks] of cases) {
    await t.test(name, async () => {
      const context = await shared.browser.createBrowserContext();
      try {
        const page = await lib.openPage(shared.browser, shared.setUp.url, {context});
        await lib.steps(page, keys);
        let asked = false;
        let dismissed = Promise.resolve();
        page.on("dialog", dialog => {
          asked = dialog.type() === "beforeunload";
          dismissed = dialog.dismiss();
        });
        await page.close({runBeforeUnload: true});
        for (let i = 0; i < 200 && !asked && !page.isClosed(); ++i) {
          await new Promise(resolve => setTimeout(resolve, 10));
        }
        await dismissed;
        assert.equal(asked, asks);
        assert.equal(page.isClosed(), !asks);
        // Closed without its question, so that the browser is not left with
        // a page that is still deciding whether to go.
        if (!page.isClosed()) await page.close();
      } finally {
        await context.close();
      }
    });
  }
});

// --- What the folder cannot hold ---------------------------------------------

// Drops one file of this name and these bytes on the page, as a file manager
// would, and answers with the page's reply.
async function drop(page, name, bytes) {
  await page.$eval("#message", m => { m.textContent = ""; });
  await page.evaluate((fileName, base64) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), c => c.charCodeAt(0))], fileName));
    document.body.dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, name, bytes.toString("base64"));
  await lib.waitFor(page, () => document.getElementById("message").textContent !== "", {pollMs: 5});
  const message = await page.$eval("#message", m => m.textContent);
  await page.$eval("#message", m => { m.textContent = ""; });
  return message;
}

// The panel's list of stored records left out of the folder: each label, the
// reason, and its buttons.
async function skippedRecords(page) {
  return page.$$eval("#skipped tr", rows => rows.map(r => [
    r.dataset.label, r.cells[1].textContent, [...r.querySelectorAll("button")].map(b => b.textContent)]));
}

async function skippedButton(page, label, text) {
  for (const row of await page.$$("#skipped tr")) {
    if ((await row.evaluate(r => r.dataset.label)) !== label) continue;
    for (const button of await row.$$("button")) {
      if ((await button.evaluate(b => b.textContent)) === text) return button;
    }
  }
  assert.fail(`no ${text} button for the record ${label}`);
}

test("a dropped file whose name the folder cannot hold is refused before anything is stored",
     async () => {
  const bytes = lib.setFile(3);
  // The reply, and what the folder and the storage hold after it.
  const cases = [
    ["", 'The file "" is not uploaded: its name is empty.', []],
    [".", 'The file "." is not uploaded: "." names a folder, not a file.', []],
    ["..", 'The file ".." is not uploaded: ".." names a folder, not a file.', []],
    // A slash is a character the box cannot type: it becomes -.
    ["A/B.QNL", "Uploaded A/B.QNL as A-B.QNL: type A-B.QNL to load it.", ["A-B.QNL"]],
    ["OK.QNL", "Uploaded OK.QNL.", ["A-B.QNL", "OK.QNL"]],
  ];
  await withPage(async page => {
    for (const [name, reply, held] of cases) {
      assert.equal(await drop(page, name, bytes), reply, `dropped as "${name}"`);
      assert.deepEqual([...(await lib.storedFiles(page)).keys()], held, `stored after "${name}"`);
      assert.deepEqual((await panelFiles(page)).map(([file]) => file), held, `listed after "${name}"`);
    }
    // And the page starts again with what it stored.
    await page.reload();
    await lib.editorIdle(page, 0);
    assert.deepEqual((await panelFiles(page)).map(([file]) => file), ["A-B.QNL", "OK.QNL"]);
  });
});

test("stored records the folder cannot hold are left out and listed with the reason; the page starts",
     async () => {
  const keys = [...kEdits, ...kSaveTiles, "Escape", "restart", ...kLoadTiles];
  const expected = lib.expected(keys, scratch("left-out"));
  const set = fs.readFileSync(path.join(expected.home, "TILES.QNL"));
  const bytes = Buffer.from("some bytes");
  const long = "L".repeat(256);
  // A name that would be markup, were it read as HTML.
  const markup = '<img src="x" onerror="window.quarnelInjected = 1">.QNL';
  // Key, value, and the row the panel shows: label, reason, buttons.
  const both = ["Download", "Delete"];
  const cases = [
    ["", bytes, ["(no name)", "its name is empty", both]],
    [".", bytes, [".", '"." names a folder, not a file', both]],
    ["..", bytes, ["..", '".." names a folder, not a file', both]],
    ["A/B.QNL", bytes, ["A/B.QNL", "its name holds a /", both]],
    [long, bytes, [long, "its name is longer than 255 bytes", both]],
    [7, bytes, ["a number key 7", "its name is not text", both]],
    ["TEXT.QNL", "text", ["TEXT.QNL", "it holds text, not a file's bytes", ["Delete"]]],
    ["NUMBER.QNL", 4138, ["NUMBER.QNL", "it holds a number, not a file's bytes", ["Delete"]]],
    ["OBJECT.QNL", {size: 4138}, ["OBJECT.QNL", "it holds an object, not a file's bytes", ["Delete"]]],
    ["NULL.QNL", null, ["NULL.QNL", "it holds nothing, not a file's bytes", ["Delete"]]],
    ["BLOB.QNL", {blob: bytes.toString("base64")}, ["BLOB.QNL", "it holds a Blob, not a file's bytes", both]],
    ["WIDE.QNL", {uint16: [1, 2, 3]}, ["WIDE.QNL", "it holds a Uint16Array, not a file's bytes", both]],
  ];
  await withPage(async (page, context) => {
    await lib.putStored(page, [...cases.map(([key, value]) => [key, value]), ["TILES.QNL", set],
                               [markup, bytes]]);
    await page.reload();
    await lib.editorIdle(page, 0);
    const byLabel = (a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
    assert.deepEqual((await skippedRecords(page)).sort(byLabel), cases.map(c => c[2]).sort(byLabel));
    assert.equal(await page.$eval("#skipped-note", n => n.hidden), false);
    assert.deepEqual(await panelFiles(page), [[markup, "10 bytes"], ["TILES.QNL", "4,138 bytes"]]);
    assert.equal(await page.$$eval("#panel img", images => images.length), 0, "a name read as HTML");
    assert.equal(await page.evaluate(() => window.quarnelInjected), undefined);
    // The editor works in the folder it has.
    await lib.steps(page, kLoadTiles);
    await showsFrame(page, expected.last, expected.palette, "after loading the stored set");

    // A record with bytes is downloaded as they are; one whose name is no
    // file's under a name of the page's.
    const downloads = await lib.keepDownloads(shared.browser, context, scratch("records"));
    for (const [label, file, content] of [["(no name)", "unnamed record", bytes],
                                          ["BLOB.QNL", "BLOB.QNL", bytes]]) {
      await (await skippedButton(page, label, "Download")).click();
      const got = await downloads.whole(file);
      assert.ok(got && got.equals(content), `the download of ${label}`);
    }
    await downloads.close();

    // Delete asks, then takes the record from the storage for good.
    for (const [label, key] of [["..", ".."], ["a number key 7", 7], ["TEXT.QNL", "TEXT.QNL"]]) {
      const asked = answerNext(page, true);
      await (await skippedButton(page, label, "Delete")).click();
      assert.match(await asked, new RegExp(`Delete the stored record ${label.replace(/\./g, "\\.")}\\?`));
      await lib.waitFor(page, l => ![...document.querySelectorAll("#skipped tr")].some(r => r.dataset.label === l),
                        {pollMs: 5, timeoutMs: 5000}, label);
      assert.ok(!(await lib.storedKeys(page)).includes(key), `the record ${label} is still stored`);
    }
    await page.reload();
    await lib.editorIdle(page, 0);
    assert.equal((await skippedRecords(page)).length, cases.length - 3);
  });
});

test("a record the browser cannot read back is listed to be deleted, and the rest load",
     lib.chromiumOnly("the record is damaged in Chromium's own IndexedDB files in the profile"), async () => {
  const keys = [...kEdits, ...kSaveTiles, "Escape", "restart", ...kLoadTiles];
  const expected = lib.expected(keys, scratch("unreadable"));
  const set = fs.readFileSync(path.join(expected.home, "TILES.QNL"));
  const userDataDir = lib.scratchDir("profile");
  let own = await lib.launch(userDataDir);
  try {
    let page = await lib.openPage(own, shared.setUp.url);
    // Bytes that do not compress are kept in a file of their own beside the
    // database: cut short, the record can no longer be read.
    await lib.putStored(page, [["BIG.BIN", crypto.randomBytes(300000)], ["TILES.QNL", set]]);
    await own.close();
    const files = [];
    const walk = dir => {
      for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
        const at = path.join(dir, entry.name);
        if (entry.isDirectory()) walk(at);
        else if (dir.includes(".indexeddb.blob")) files.push(at);
      }
    };
    walk(path.join(userDataDir, "Default", "IndexedDB"));
    assert.equal(files.length, 1, `one file of bytes beside the database: ${files}`);
    fs.truncateSync(files[0], 1000);

    own = await lib.launch(userDataDir);
    page = await lib.openPage(own, shared.setUp.url);
    assert.deepEqual(await skippedRecords(page), [["BIG.BIN", "the browser could not read it back", ["Delete"]]]);
    assert.deepEqual(await panelFiles(page), [["TILES.QNL", "4,138 bytes"]]);
    await lib.steps(page, kLoadTiles);
    await showsFrame(page, expected.last, expected.palette, "after loading the readable set");
    const asked = answerNext(page, true);
    await (await skippedButton(page, "BIG.BIN", "Delete")).click();
    await asked;
    await lib.waitFor(page, () => document.querySelectorAll("#skipped tr").length === 0, {pollMs: 5});
    assert.deepEqual([...(await lib.storedFiles(page)).keys()], ["TILES.QNL"]);
  } finally {
    await own.close();
  }
});

// --- The folder's bound ---------------------------------------------------------

test("uploads fill the folder to 8 MiB and no further; a save passes the bound", async () => {
  const dir = scratch("bound");
  fs.mkdirSync(dir, {recursive: true});
  const mib = 1024 * 1024;
  // Set files, the bytes past the set's ignored: the smallest is 4,138
  // bytes.
  const file = (name, size, fill) => {
    const at = path.join(dir, name);
    fs.writeFileSync(at, lib.setFile(fill, size));
    return at;
  };
  const small = lib.kSetFileBytes;
  const refused = name => `${name} is not uploaded: the folder holds at most 8 MiB; delete files to make room.`;
  await withPage(async page => {
    // Exactly 8 MiB is within the bound.
    for (let i = 0; i < 8; ++i) assert.equal(await upload(page, file(`F${i}.DAT`, mib, i)), `Uploaded F${i}.DAT.`);
    assert.equal(await upload(page, file("ONE.DAT", small, 0)), refused("ONE.DAT"));
    // A file replaced gives its room to the new one.
    const asked = answerNext(page, true);
    assert.equal(await upload(page, file("F0.DAT", mib, 9)), "Uploaded F0.DAT.");
    await asked;
    assert.equal(await upload(page, file("F8.DAT", mib, 8)), refused("F8.DAT"));
    assert.deepEqual(await lib.storedKeys(page),
                     ["F0.DAT", "F1.DAT", "F2.DAT", "F3.DAT", "F4.DAT", "F5.DAT", "F6.DAT", "F7.DAT"]);

    // The user's own work is not bounded.
    await lib.steps(page, [...kEdits, ...kSaveTiles]);
    await lib.waitFor(page, () => document.querySelectorAll("#files tr").length === 9, {pollMs: 5});
    assert.ok((await panelFiles(page)).some(([name]) => name === "TILES.QNL"), "the save is in the folder");

    // Room made by a Delete takes an upload again.
    const deleted = answerNext(page, true);
    await (await panelButton(page, "F1.DAT", "Delete")).click();
    await deleted;
    await lib.waitFor(page, () => document.querySelectorAll("#files tr").length === 8, {pollMs: 5});
    assert.equal(await upload(page, file("F8.DAT", mib - 4138, 8)), "Uploaded F8.DAT.");
    assert.equal(await upload(page, file("ONE.DAT", small, 0)), refused("ONE.DAT"));
  });
});
