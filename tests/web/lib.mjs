// Shared by the browser tests and the page's figures: a static HTTP server on
// 127.0.0.1, Debian's Chromium or Firefox ESR headless through puppeteer-core
// (no browser is downloaded; QUARNEL_BROWSER=firefox picks Firefox), the page
// opened and waited for, keys typed as a person types them and the editor
// waited for, the page's storage and the canvas read back.
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import {after, before, test} from "node:test";

import {decodePng as pngPixels} from "./png.mjs";

let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch (e) {
  throw new Error("puppeteer-core is missing: run `npm ci` in tests/web (make test does)");
}

export const kChromium = process.env.QUARNEL_CHROMIUM || "/usr/bin/chromium";
export const kFirefox = process.env.QUARNEL_FIREFOX || "/usr/bin/firefox-esr";
// The engine every test of this run drives: Chromium through the DevTools
// protocol, Firefox through WebDriver BiDi.
export const kEngine = process.env.QUARNEL_BROWSER || "chromium";
assert.ok(["chromium", "firefox"].includes(kEngine), `QUARNEL_BROWSER=${kEngine}: chromium or firefox`);
export const kInFirefox = kEngine === "firefox";

// A test's options for one that needs what only Chromium has (the DevTools
// protocol); in Firefox it is skipped with `reason`.
export function chromiumOnly(reason) {
  return kInFirefox ? {skip: `Chromium only: ${reason}`} : {};
}
export const kWidth = 320;
export const kHeight = 200;
export const kFrameBytes = kWidth * kHeight;

export function env(name) {
  const value = process.env[name];
  assert.ok(value, `${name} is not set (ctest sets it; see tests/CMakeLists.txt)`);
  return value;
}

export function scratchDir(what) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `quarnel-${what}-`));
}

// Where Firefox saves every download of this run, told by its preferences at
// its start: WebDriver BiDi's command for a context's download folder is newer
// than Debian 12's Firefox ESR 140.
const kFirefoxDownloads = kInFirefox ? scratchDir("downloads") : null;

// --- The server ----------------------------------------------------------------

const kTypes = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".png": "image/png", ".css": "text/css", ".webmanifest": "application/manifest+json"};

// The strict policy every page is served with: no inline script or style,
// nothing from elsewhere; the program's WebAssembly compiled, images from
// the page, data: and blob: addresses (the downloads' links).
export const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
                       "img-src 'self' data: blob:";

// Serves each folder under its prefix ("/site/" -> dir); only GET of files.
// Closing it drops the browser's open connections too, as a network gone.
// `policy` null sends none (the single file is all inline).
export async function serve(folders, {policy = kPolicy} = {}) {
  const headers = policy ? {"Content-Security-Policy": policy} : {};
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const prefix = Object.keys(folders).find(p => url.pathname.startsWith(`/${p}/`));
    let file = prefix && path.join(folders[prefix], decodeURIComponent(url.pathname.slice(prefix.length + 2)));
    if (file && fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, "index.html");
    if (!file || !file.startsWith(folders[prefix]) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {"Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
                             "Cache-Control": "no-store", ...headers});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  return {server, base: `http://127.0.0.1:${server.address().port}`,
          close: () => new Promise(resolve => {
            server.close(resolve);
            server.closeAllConnections();
          })};
}

// --- The browser -------------------------------------------------------------

export async function launch(userDataDir = scratchDir("profile")) {
  const defaultViewport = {width: 1280, height: 900};
  if (kInFirefox) {
    assert.ok(fs.existsSync(kFirefox), `${kFirefox} is missing (package firefox-esr, see scripts/install-deps)`);
    const extraPrefsFirefox = {"browser.download.dir": kFirefoxDownloads, "browser.download.folderList": 2,
                               "browser.download.useDownloadDir": true,
                               "browser.download.always_ask_before_handling_new_types": false};
    return puppeteer.launch({browser: "firefox", executablePath: kFirefox, headless: true, userDataDir,
                             defaultViewport, extraPrefsFirefox});
  }
  assert.ok(fs.existsSync(kChromium), `${kChromium} is missing (package chromium, see scripts/install-deps)`);
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--window-size=1280,900"];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({executablePath: kChromium, headless: true, userDataDir, args, defaultViewport});
}

// Keeps the downloads of `context` (of `browser`) in `dir`: `whole(name)`
// waits until the download `name` is all there and gives its bytes, or null
// if none came; `close()` ends it. Chromium is told the folder through the
// DevTools protocol and writes a download under another name until it is
// whole. Firefox saves into its one folder of the run a download's name at
// once, empty, beside a .part file of another name that takes its place once
// whole; there it is moved into `dir`.
export async function keepDownloads(browser, context, dir) {
  fs.mkdirSync(dir, {recursive: true});
  const session = kInFirefox ? null : await browser.target().createCDPSession();
  await session?.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: dir,
                                                      browserContextId: context.id});
  const folder = kInFirefox ? kFirefoxDownloads : dir;
  const done = name => fs.existsSync(path.join(folder, name)) &&
                       !fs.readdirSync(folder).some(f => f.endsWith(kInFirefox ? ".part" : ".crdownload"));
  const whole = async name => {
    // Twice in a row, 10 ms apart: Firefox's empty file under the name and
    // its .part need not come at the same instant.
    let times = 0;
    for (let i = 0; i < 500 && times < 2; ++i) {
      times = done(name) ? times + 1 : 0;
      await new Promise(resolve => setTimeout(resolve, 10));
    }
    if (times < 2) return null;
    if (kInFirefox) fs.renameSync(path.join(folder, name), path.join(dir, name));
    return fs.readFileSync(path.join(dir, name));
  };
  return {whole, close: async () => { await session?.detach(); }};
}

// Resizes the page's window to `width` x `height` CSS pixels at
// `deviceScaleFactor` device pixels each, as page.setViewport does; the tests
// use this one. Firefox is asked through WebDriver BiDi's viewport command
// alone: puppeteer's page.setViewport sends a screen orientation beside it,
// a command that Debian 12's Firefox ESR 140 does not know, and fails.
// `hasTouch` and `isMobile` (a touch screen's coarse main pointer, a phone's
// viewport) are Chromium's alone, emulated through the DevTools protocol
// (the page is loaded again); Firefox keeps its fine pointer (see
// touchTest).
export async function setViewport(page, {width, height, deviceScaleFactor = 1, hasTouch = false,
                                         isMobile = false}) {
  if (!kInFirefox) {
    await page.setViewport({width, height, deviceScaleFactor, hasTouch, isMobile});
    return;
  }
  const context = page.mainFrame().browsingContext;
  assert.equal(typeof context?.setViewport, "function", "puppeteer's frame has no WebDriver BiDi context");
  await context.setViewport({viewport: {width, height}, devicePixelRatio: deviceScaleFactor});
}

// Opens the page and waits until the editor waits for its first key.
export async function openPage(browser, url, {context = null} = {}) {
  const page = await (context || browser).newPage();
  page.on("pageerror", error => console.error("page error:", error.message));
  await page.goto(url);
  await editorIdle(page, 0);
  return page;
}

// What the probe read since the last call, keys ("key 97") and pointer
// events ("press left 10 20") in the order it read them, once it has read
// `count` of them and waits again.
export async function probeInput(page, count) {
  await waitFor(page, n => (Module.quarnelProbeInput || []).length >= n && Module.quarnelWaiting,
                {pollMs: 1, timeoutMs: 5000}, count);
  return page.evaluate(() => (Module.quarnelProbeInput || []).splice(0));
}

// The picture's place on the page, in CSS pixels, and the device pixel ratio.
export async function pictureBox(page) {
  return page.$eval("#canvas", c => {
    const r = c.getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height, ratio: devicePixelRatio};
  });
}

// The centre of screen pixel (x, y) of the picture, in CSS pixels.
export function pixelPoint(box, x, y) {
  return {x: box.left + ((x + 0.5) * box.width) / kWidth, y: box.top + ((y + 0.5) * box.height) / kHeight};
}

// A test of touch, in both engines, each with what it has. Chromium
// emulates a touch screen through the DevTools protocol (setViewport's
// hasTouch and isMobile: the main pointer coarse) and takes touch events
// there. Firefox's WebDriver BiDi sends touch events (touch pointers of
// input.performActions) but emulates no touch screen: its
// emulation.setTouchOverride is newer than Firefox 153 and Debian 12's ESR
// 140. So in Firefox the main pointer stays fine, and what a coarse one
// alone brings (the on-screen keys at once) comes from a first touch
// (firstTouch); a case that needs the coarse pointer itself passes
// coarseOnly.
export function touchTest(name, body) {
  test(`${name} (touch ${kInFirefox ? "through WebDriver BiDi, the pointer fine" : "emulated"})`, body);
}

// A test's (or case's) options for one that needs the coarse main pointer of
// Chromium's touch emulation; in Firefox it is skipped, with `reason`.
export function coarseOnly(reason) {
  return chromiumOnly(`a coarse main pointer is emulated through the DevTools protocol alone: ${reason}`);
}

// Where the main pointer is coarse (Chromium's emulation) the page shows its
// on-screen keys at once; elsewhere (Firefox) it shows them from the first
// touch on, once it has ended: here a tap on the message line, which the
// program never sees. Waits until they are shown.
export async function firstTouch(page) {
  const shown = () => document.getElementById("keys").checkVisibility();
  if (kInFirefox) {
    const line = await page.$eval("#message", m => m.getBoundingClientRect().toJSON());
    assert.ok(line.width > 0 && line.height > 0, "the message line is there to touch");
    await touch(page, "touchStart", [{x: line.left + 2, y: line.top + line.height / 2}]);
    await touch(page, "touchEnd", []);
  }
  await waitFor(page, shown, {timeoutMs: 5000});
}

// The fingers each page has down in Firefox: id -> [x, y].
const gFingers = new WeakMap();
// The DevTools protocol's session each page is sent its touch events on.
const gTouchSessions = new WeakMap();

// One touch event as the DevTools protocol's Input.dispatchTouchEvent takes
// it: `type` touchStart, touchMove or touchEnd, `points` every finger down
// after it, each {x, y} in CSS pixels with its `id` (0 where none is given).
// Chromium is sent it as it is. Firefox is sent each finger's change as a
// touch pointer of its own through WebDriver BiDi, at whole CSS pixels (the
// coordinates it takes): a finger new to the list goes down, one moved
// moves, one gone from it is lifted.
export async function touch(page, type, points) {
  if (!kInFirefox) {
    // One session a page: the protocol keeps the fingers down in the
    // session, and a session that ends lifts them.
    if (!gTouchSessions.has(page)) gTouchSessions.set(page, await page.createCDPSession());
    await gTouchSessions.get(page).send("Input.dispatchTouchEvent", {type, touchPoints: points});
    return;
  }
  const fingers = gFingers.get(page) || new Map();
  gFingers.set(page, fingers);
  const after = new Map(points.map(p => [p.id ?? 0, [Math.round(p.x), Math.round(p.y)]]));
  const act = (id, actions) => page.mainFrame().browsingContext.performActions([
    {type: "pointer", id: `quarnel-finger-${id}`, parameters: {pointerType: "touch"}, actions}]);
  for (const [id, [x, y]] of after) {
    const was = fingers.get(id);
    if (!was) await act(id, [{type: "pointerMove", x, y}, {type: "pointerDown", button: 0}]);
    else if (was[0] !== x || was[1] !== y) await act(id, [{type: "pointerMove", x, y}]);
  }
  for (const id of fingers.keys()) {
    if (!after.has(id)) await act(id, [{type: "pointerUp", button: 0}]);
  }
  gFingers.set(page, after);
}

// Every violation of the page's policy it reports, from before its first
// script runs, in window.quarnelViolations.
export async function watchViolations(page) {
  await page.evaluateOnNewDocument(() => {
    window.quarnelViolations = [];
    document.addEventListener("securitypolicyviolation", event => {
      window.quarnelViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
}

// Closes `browser` and starts it again on its profile with room for nothing
// more than it holds, so that a write that grows the storage is refused as a
// full disk would refuse it, and opens the page. A quota set over the protocol
// holds only for a browser's own profile, not for a context opened in it, and
// only from the browser's start, before the storage is first opened.
// `roomAgain` lifts the limit and loads the page again.
export async function relaunchWithoutRoom(browser, userDataDir, url, origin) {
  await browser.close();
  const own = await launch(userDataDir);
  const page = await own.newPage();
  const session = await page.createCDPSession();
  await session.send("Storage.overrideQuotaForOrigin", {origin, quotaSize: 1});
  await page.goto(url);
  await editorIdle(page, 0);
  const roomAgain = async () => {
    await session.send("Storage.overrideQuotaForOrigin", {origin});
    await page.reload();
    await editorIdle(page, 0);
  };
  return {browser: own, page, roomAgain};
}

// --- Waiting on the page -------------------------------------------------------

// What the protocols say of an evaluation that a navigation or a reload cut
// short (the DevTools protocol's words, then WebDriver BiDi's): the wait goes
// on in the next document.
const kCutShort = ["Execution context was destroyed", "Cannot find context with specified id",
                   "DiscardedBrowsingContextError"];

// Waits until `predicate`, run in the page with `args` as page.evaluate runs
// it (it may return a promise), gives a truthy value, and returns that value;
// asked every `pollMs`, failing after `timeoutMs`. `predicate` may be a list,
// each asked in turn, the first truthy value returned: one evaluation at a
// time, as two at once cost Firefox some 30 ms.
// This stands for puppeteer's waitForFunction, which the tests do not use:
// that one makes the predicate in the page with `new Function`, an eval that
// the page's policy (no 'unsafe-eval') refuses in Debian 12's Firefox ESR
// 140, where WebDriver BiDi's own evaluations alone pass the policy; the
// refusal is reported to the page as a violation, too. Asked from here, each
// try is one evaluation, which no Firefox refuses.
export async function waitFor(page, predicate, {pollMs = 5, timeoutMs = 30000} = {}, ...args) {
  const predicates = Array.isArray(predicate) ? predicate : [predicate];
  const deadline = performance.now() + timeoutMs;
  for (;;) {
    for (const asked of predicates) {
      try {
        const value = await page.evaluate(asked, ...args);
        if (value) return value;
      } catch (error) {
        if (page.isClosed() || !kCutShort.some(words => String(error?.message).includes(words))) throw error;
      }
    }
    if (performance.now() >= deadline) {
      throw new Error(`Waiting failed: ${timeoutMs} ms exceeded for ${predicates.join(" or ").slice(0, 300)}`);
    }
    await new Promise(resolve => setTimeout(resolve, pollMs));
  }
}

// Run in the page: the program has waited for a key more than `w` times and
// is waiting again.
const kIdleAfter = w => window.Module && Module.quarnelWaiting === true && Module.quarnelKeyWaits > w;
// Run in the page: the exit lines are shown in place of the screen.
const kEnded = () => document.getElementById("canvas").hidden && !document.getElementById("ended").hidden;

// Waits until the program has waited for a key more than `waits` times and is
// waiting again: it has answered every key it was given.
export async function editorIdle(page, waits) {
  await waitFor(page, kIdleAfter, {pollMs: 1, timeoutMs: 20000}, waits);
}

export function keyWaits(page) {
  return page.evaluate(() => Module.quarnelKeyWaits || 0);
}

// One key by Puppeteer's name, "shift+" in front for Shift held around it.
// The space bar goes as " ": WebDriver BiDi knows no key named "Space".
export async function typeKey(page, name) {
  const key = k => (k === "Space" ? " " : k);
  if (name.startsWith("shift+")) {
    await page.keyboard.down("Shift");
    await page.keyboard.press(key(name.slice(6)));
    await page.keyboard.up("Shift");
  } else {
    await page.keyboard.press(key(name));
  }
}

// Types a key and waits for the editor's answer.
export async function typeAndWait(page, name) {
  const waits = await keyWaits(page);
  await typeKey(page, name);
  await editorIdle(page, waits);
}

// The exit lines are shown in place of the screen.
export async function waitForTextMode(page) {
  await waitFor(page, kEnded, {timeoutMs: 20000});
  return page.evaluate(() => document.getElementById("text").textContent);
}

// Types one key, or restarts after the exit ("restart", as web_expected's
// scripts say), and waits for the editor.
export async function step(page, key) {
  if (key === "restart") {
    await waitForTextMode(page);
    const waits = await keyWaits(page);
    await page.click("#again");
    await editorIdle(page, waits);
    return;
  }
  const waits = await keyWaits(page);
  await typeKey(page, key);
  // The key that ends the editor leaves it waiting for nothing.
  await waitFor(page, [kIdleAfter, kEnded], {pollMs: 1, timeoutMs: 20000}, waits);
}

export async function steps(page, keys) {
  for (const key of keys) await step(page, key);
}

// Each character of the text as a key of its own.
export function typed(text) {
  return Array.from(text, c => (c === " " ? "Space" : c));
}

// --- The storage -------------------------------------------------------------

// The page's storage as the page keeps it (web/page.js: one IndexedDB record a
// file, under the file's name): each name with its bytes, read in the page
// through IndexedDB itself. A page whose storage was never opened has none,
// and this read creates none.
export async function storedFiles(page) {
  const stored = await page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("quarnel");
    request.onupgradeneeded = () => request.transaction.abort();
    request.onerror = () => resolve({});
    request.onsuccess = () => {
      const database = request.result;
      const files = {};
      const cursor = database.transaction("files").objectStore("files").openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          database.close();
          resolve(files);
          return;
        }
        files[String(at.key)] = btoa(String.fromCharCode(...new Uint8Array(at.value)));
        at.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    };
  }));
  return new Map(Object.keys(stored).sort().map(name => [name, Buffer.from(stored[name], "base64")]));
}

// The keys of the page's storage as IndexedDB holds them (a key need not be
// text), without reading a value: the storage may hold megabytes, or a
// record that cannot be read back.
export async function storedKeys(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("quarnel");
    request.onupgradeneeded = () => request.transaction.abort();
    request.onerror = () => resolve([]);
    request.onsuccess = () => {
      const keys = request.result.transaction("files").objectStore("files").getAllKeys();
      keys.onsuccess = () => {
        request.result.close();
        resolve(keys.result);
      };
      keys.onerror = () => reject(keys.error);
    };
  }));
}

// Puts records into the page's storage as another program (or a damaged or
// older page) could have left them: each [key, value] with the key and the
// value as IndexedDB takes them (a key need not be text, nor a value bytes).
// The page's record store is created where it is missing. Runs in the page
// `page` has open (its origin), in one transaction.
export async function putStored(page, records) {
  await page.evaluate(entries => new Promise((resolve, reject) => {
    const request = indexedDB.open("quarnel");
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains("files")) request.result.createObjectStore("files");
    };
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      const transaction = database.transaction("files", "readwrite");
      const store = transaction.objectStore("files");
      for (const [key, value] of entries) store.put(decodeStored(value), decodeStored(key));
      transaction.oncomplete = () => {
        database.close();
        resolve();
      };
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    };
    // Bytes cross from node as {bytes: base64}, a Blob as {blob: base64}, a
    // Uint16Array as {uint16: [...]}; everything else as it is.
    function decodeStored(value) {
      if (value && typeof value === "object" && "bytes" in value) {
        return Uint8Array.from(atob(value.bytes), c => c.charCodeAt(0));
      }
      if (value && typeof value === "object" && "blob" in value) {
        return new Blob([Uint8Array.from(atob(value.blob), c => c.charCodeAt(0))]);
      }
      if (value && typeof value === "object" && "uint16" in value) return Uint16Array.from(value.uint16);
      return value;
    }
  }), records.map(([key, value]) => [encodeStored(key), encodeStored(value)]));
}

// A Buffer as the page's bytes; anything else as it is.
function encodeStored(value) {
  return Buffer.isBuffer(value) ? {bytes: value.toString("base64")} : value;
}

// Put in the page before its script: while `quarnelHold` is set, the news
// that a change of the storage was committed is held back until
// `quarnelRelease()`, as a slow disk would hold back the commit itself.
export const kHoldCommits = `(() => {
  window.quarnelHeld = [];
  window.quarnelHold = false;
  const property = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, "oncomplete");
  Object.defineProperty(IDBTransaction.prototype, "oncomplete", {
    configurable: true,
    get() { return property.get.call(this); },
    set(handler) {
      const readwrite = this.mode === "readwrite";
      property.set.call(this, event => {
        if (window.quarnelHold && readwrite) window.quarnelHeld.push(() => handler(event));
        else handler(event);
      });
    },
  });
  window.quarnelRelease = () => {
    window.quarnelHold = false;
    for (const done of window.quarnelHeld.splice(0)) done();
  };
})()`;

// --- The picture -------------------------------------------------------------

export function readPalette(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.length, 768);
  return bytes;
}

// The canvas's pixels as palette indices: each colour as the first entry
// that holds it (the editor's colours are all distinct); -1 for a colour the
// palette does not hold.
export async function canvasIndices(page, palette) {
  const rgba = Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, 320, 200).data;
    let text = "";
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode(...data.subarray(i, i + 8192));
    return btoa(text);
  }), "base64");
  const byColour = new Map();
  for (let i = 255; i >= 0; --i) byColour.set(palette.readUIntBE(3 * i, 3), i);
  const indices = new Int16Array(kFrameBytes);
  for (let i = 0; i < kFrameBytes; ++i) {
    const colour = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    indices[i] = rgba[4 * i + 3] === 255 && byColour.has(colour) ? byColour.get(colour) : -1;
  }
  return indices;
}

// "" when equal, else where they first differ and how many pixels do.
export function frameDifference(indices, expected) {
  let count = 0;
  let first = -1;
  for (let i = 0; i < kFrameBytes; ++i) {
    if (indices[i] !== expected[i]) {
      if (first < 0) first = i;
      ++count;
    }
  }
  if (count === 0) return "";
  return `${count} pixels differ; the first at (${first % kWidth}, ${Math.floor(first / kWidth)}): ` +
         `canvas index ${indices[first]}, expected ${expected[first]}`;
}

// A stored frame: a binary PGM of palette indices.
export function readPgm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.subarray(0, 20).toString("latin1");
  const match = /^P5\s+320\s+200\s+255\s/.exec(header);
  assert.ok(match, `${file} is not a 320x200 PGM`);
  return bytes.subarray(match[0].length, match[0].length + kFrameBytes);
}

export function run(program, args) {
  return execFileSync(program, args, {encoding: "utf8"});
}

// The reason the desktop quarnel-convert gives for refusing the file `name`
// in `dir` as its input (read as `from`, where given, else by its ending),
// without the program's name, the file's, or the pointer to --help.
export function desktopFault(dir, name, from = null) {
  const args = [...(from ? ["--from", from] : []), name, "OUT.QNL"];
  const result = spawnSync(env("QUARNEL_CONVERT"), args, {cwd: dir, encoding: "utf8"});
  // (2 where the input's form is one it only writes, a usage error.)
  assert.ok(result.status === 1 || result.status === 2, `quarnel-convert refuses ${name}`);
  const line = result.stderr.trim();
  const prefix = [`quarnel-convert: ${name}: `, `quarnel-convert: '${name}': `].find(p => line.startsWith(p));
  assert.ok(prefix, line);
  return line.slice(prefix.length).replace(/ \(see quarnel-convert --help\)$/, "");
}

// --- Set files ---------------------------------------------------------------

// The set file's header as the editor writes it (and the converter), typed
// out here rather than taken from the program.
export const kSetFileHeader = Buffer.from("Game Boy 8x8 character set image file.\r\n\x1a\0", "latin1");
export const kSetFileBytes = kSetFileHeader.length + 4096;

// A set file of `size` bytes: the header, then every byte `fill`; bytes past
// the set's 4,096 are ones the editor ignores.
export function setFile(fill = 0, size = kSetFileBytes) {
  assert.ok(size >= kSetFileBytes, `a set file takes at least ${kSetFileBytes} bytes`);
  return Buffer.concat([kSetFileHeader, Buffer.alloc(size - kSetFileHeader.length, fill)]);
}

// What the scripted PC makes of the keys, run by web_expected in a folder of
// its own: the frame after each key, the palette, and the files left.
export function expected(keys, dir) {
  fs.mkdirSync(dir, {recursive: true});
  const keysFile = path.join(dir, "keys.txt");
  fs.writeFileSync(keysFile, keys.map(k => k + "\n").join(""));
  run(env("QUARNEL_WEB_EXPECTED"), ["run", keysFile, dir]);
  const frames = fs.readFileSync(path.join(dir, "frames.bin"));
  return {
    home: path.join(dir, "home"),
    palette: readPalette(path.join(dir, "palette.bin")),
    frame: k => frames.subarray(k * kFrameBytes, (k + 1) * kFrameBytes),
    last: frames.subarray(frames.length - kFrameBytes),
  };
}

// Uploads a file through the panel; the page's reply, on its message line,
// which other replies share: it is cleared first.
export async function upload(page, file) {
  await page.$eval("#message", m => { m.textContent = ""; });
  const input = await page.$("#upload-input");
  await input.uploadFile(file);
  await waitFor(page, () => document.getElementById("message").textContent !== "");
  const message = await page.$eval("#message", m => m.textContent);
  await page.$eval("#message", m => { m.textContent = ""; });
  return message;
}

// The page's server and one browser for all the tests of a file: started
// before its first test and closed after its last. Its fields are set by the
// time the tests run.
export function shareBrowser() {
  const shared = {setUp: null, browser: null};
  before(async () => {
    shared.setUp = await standardSetUp();
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.setUp?.server.close();
  });
  return shared;
}

// The standard servers and paths every test uses.
export async function standardSetUp() {
  const pageDir = env("QUARNEL_PAGE_DIR");
  const site = path.join(pageDir, "site");
  assert.ok(fs.existsSync(path.join(site, "index.html")), `no page in ${site}: browser.build_page builds it`);
  const expect = scratchDir("expect");
  const server = await serve({site, probe: path.join(pageDir, "probe"), expect});
  return {pageDir, site, expect, server, url: `${server.base}/site/`};
}

// A PNG screenshot's pixels (8-bit RGB or RGBA, not interlaced, as Chromium
// writes them), as RGB.
export function decodePng(png) {
  const {width, height, channels, pixels} = pngPixels(png);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, 3 * i, channels * i, channels * i + 3);
  return {width, height, rgb};
}
