// The page's figures in headless Chromium, as a Markdown table: navigation to
// the first frame (fresh context, median of 20), the same and the JS heap
// after garbage collection with the folder full (after 100 uploads of 1 MiB,
// and with 2,027 set files), key event to the frame on the canvas (p99 over
// 1,000 keys of each kind), pointer move to the frame (p99 over 1,000 moves
// of a stroke) and the script time with the pointer resting on the picture,
// script time while the editor waits 10 s, the
// first frame from the service worker's cache with the server stopped, and
// the size of the .wasm and the .js gzipped and of the whole site. Not a
// test: ctest never runs it (`make bench-web` does).
//
//   node bench/web/run-all.mjs SITE_DIR [KEYS] [IDLE_SECONDS]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

import * as lib from "../../tests/web/lib.mjs";

const site = path.resolve(process.argv[2] || "build-web/site");
const keyCount = Number(process.argv[3] || 1000);
const idleSeconds = Number(process.argv[4] || 10);

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}
const ms = v => v.toFixed(2);

// Until the page's service worker has kept the site and is active.
async function workerActive(page) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    if (registration.active.state !== "activated") {
      await new Promise(resolve => registration.active.addEventListener("statechange", resolve));
    }
  });
}

const server = await lib.serve({site});
const url = `${server.base}/site/`;
const browser = await lib.launch();
const rows = [];

// --- Navigation to the first frame -------------------------------------------
// From the navigation's start (the page's time origin) to the first
// putImageData, each in a context of its own (nothing cached, no storage).
const firsts = [];
for (let i = 0; i < 20; ++i) {
  const context = await browser.createBrowserContext();
  const page = await lib.openPage(browser, url, {context});
  firsts.push(await page.evaluate(() => Module.quarnelShownAt));
  await context.close();
}
rows.push(["navigation to first frame, fresh context (median of 20)", "under 150 ms",
           `${ms(quantile(firsts, 0.5))} ms (${ms(Math.min(...firsts))} to ${ms(Math.max(...firsts))})`]);

// --- With the folder full -------------------------------------------------------
// Filled once in a context of its own, then loaded again ten times: the first
// frame as above, and the JS heap (performance.memory, which counts the
// files' bytes) after the protocol's garbage collection. Two ways to fill
// it: 100 uploads of 1 MiB through the page's file input (set files, the
// bytes past the set's ignored: the page refuses any other file), of which
// the bound takes 8, and 2,027 set files of 4,138 bytes (8 MiB) put in the
// storage directly, as that many uploads or saves would leave them.
async function fullFolder(what, fill) {
  const context = await browser.createBrowserContext();
  const page = await lib.openPage(browser, url, {context});
  await fill(page);
  const session = await page.createCDPSession();
  const frames = [];
  const heaps = [];
  for (let i = 0; i < 10; ++i) {
    await page.reload();
    await lib.editorIdle(page, 0);
    frames.push(await page.evaluate(() => Module.quarnelShownAt));
    await session.send("HeapProfiler.collectGarbage");
    heaps.push(await page.evaluate(() => performance.memory.usedJSHeapSize));
  }
  const files = await page.evaluate(() => FS.readdir("/quarnel").length - 2);
  await context.close();
  rows.push([`navigation to first frame, folder full: ${what} (median of 10)`, "under 150 ms",
             `${ms(quantile(frames, 0.5))} ms (${ms(Math.min(...frames))} to ${ms(Math.max(...frames))}), ` +
             `${files} files`]);
  rows.push([`JS heap after GC, folder full: ${what} (largest of 10)`, "under 20 MB",
             `${(Math.max(...heaps) / 1e6).toFixed(1)} MB`]);
}

await fullFolder("100 uploads of 1 MiB", async page => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quarnel-bench-uploads-"));
  const files = [];
  for (let i = 0; i < 100; ++i) {
    files.push(path.join(dir, `F${i}.QNL`));
    fs.writeFileSync(files[i], lib.setFile(i, 1024 * 1024));
  }
  await (await page.$("#upload-input")).uploadFile(...files);
  await lib.waitFor(page, () => document.getElementById("message").textContent.includes("F99.QNL"),
                    {pollMs: 50, timeoutMs: 120000});
  fs.rmSync(dir, {recursive: true});
});
await fullFolder("2,027 set files", async page => {
  for (let i = 0; i < 2027; i += 200) {
    const records = [];
    for (let k = i; k < Math.min(2027, i + 200); ++k) records.push([`S${k}.QNL`, lib.setFile(k)]);
    await lib.putStored(page, records);
  }
});

// --- Key event to frame --------------------------------------------------------
// The key's event time (its timeStamp, on the page's clock) to the end of the
// putImageData that follows it. Each key is typed alone, once the editor
// waits again.
const kinds = [
  ["move inside a character (Right, Left)", ["ArrowRight", "ArrowLeft"]],
  ["edit a dot (4, 1)", ["4", "1"]],
  ["toggle a dot (Space)", ["Space"]],
  ["Shift+Right", ["shift+ArrowRight"]],
  ["swap the halves (-)", ["-"]],
  ["undo (Backspace after Space)", ["Space", "Backspace"], 1],
];
const latencyRows = [];
{
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.addEventListener("keydown", event => { window.quarnelKeyAt = event.timeStamp; }, true);
  });
  await page.goto(url);
  await lib.editorIdle(page, 0);
  for (const [name, keys, measured = null] of kinds) {
    const times = [];
    for (let i = 0; times.length < keyCount; ++i) {
      const k = i % keys.length;
      const shown = await page.evaluate(() => Module.quarnelShown);
      await lib.typeAndWait(page, keys[k]);
      if (measured !== null && k !== measured) continue;
      const [keyAt, shownAt, count] = await page.evaluate(() => [quarnelKeyAt, Module.quarnelShownAt,
                                                                 Module.quarnelShown]);
      if (count === shown) throw new Error(`${keys[k]} showed no frame`);
      times.push(shownAt - keyAt);
    }
    latencyRows.push([name, quantile(times, 0.5), quantile(times, 0.99), Math.max(...times)]);
  }
  await context.close();
}
const worst = latencyRows.reduce((a, b) => (b[2] > a[2] ? b : a));
rows.push([`key event to frame on the canvas, p99 over ${keyCount.toLocaleString("en")} keys of each kind`,
           "under 1 ms", `worst p99 ${ms(worst[2])} ms (${worst[0]})`]);

// --- Pointer move to frame --------------------------------------------------------
// A stroke through the centre slot's dots, one dot a move along a snake
// through the 8 x 8, from the pointermove's dispatch to the end of the
// putImageData that follows it. Chromium holds pointer moves for the next
// animation frame, so the move's own timeStamp is up to a frame earlier:
// that wait is the browser's, and its figure is given beside. Every 64 moves the stroke starts again with
// the other button (left: Color 4, right: Color 1), so that each move sets
// a dot to a new colour as well as moving the pixel cursor. Then the script
// time while the pointer rests over the picture, counted as the idle figure
// below is.
const pointerRows = [];
{
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.addEventListener("pointermove", event => {
      window.quarnelMoveAt = performance.now();
      window.quarnelMoveStamp = event.timeStamp;
    }, true);
  });
  await page.goto(url);
  await lib.editorIdle(page, 0);
  await workerActive(page);
  const box = await lib.pictureBox(page);
  // Dot (k, j) of the centre slot is at columns 144 + 4k .., rows 144 + 4j ..
  const dotPoint = i => {
    const j = Math.floor(i / 8) % 8;
    const k = j % 2 === 0 ? i % 8 : 7 - (i % 8);
    return lib.pixelPoint(box, 145 + 4 * k, 145 + 4 * j);
  };
  const pressed = async (action, button) => {
    const waits = await lib.keyWaits(page);
    await action({button});
    await lib.editorIdle(page, waits);
  };
  const times = [];
  const fromStamps = [];
  let button = "right";
  for (let i = 0; times.length < keyCount; ++i) {
    const at = dotPoint(i);
    if (i % 64 === 0) {
      if (i > 0) await pressed(o => page.mouse.up(o), button);
      button = button === "left" ? "right" : "left";
      await page.mouse.move(at.x, at.y);
      await pressed(o => page.mouse.down(o), button);
      continue;
    }
    const shown = await page.evaluate(() => Module.quarnelShown);
    const waits = await lib.keyWaits(page);
    await page.mouse.move(at.x, at.y);
    await lib.editorIdle(page, waits);
    const [moveAt, stamp, shownAt, count] = await page.evaluate(() => [quarnelMoveAt, quarnelMoveStamp,
                                                                       Module.quarnelShownAt, Module.quarnelShown]);
    if (count === shown) throw new Error(`the move to dot ${i % 64} showed no frame`);
    times.push(shownAt - moveAt);
    fromStamps.push(shownAt - stamp);
  }
  await pressed(o => page.mouse.up(o), button);
  pointerRows.push(["a stroke, one dot a move: from the move's dispatch", quantile(times, 0.5),
                    quantile(times, 0.99), Math.max(...times)]);
  pointerRows.push(["the same from the move's timeStamp (the browser's wait for the frame included)",
                    quantile(fromStamps, 0.5), quantile(fromStamps, 0.99), Math.max(...fromStamps)]);
  rows.push([`pointer move to frame on the canvas, p99 over ${keyCount.toLocaleString("en")} moves of a stroke`,
             "under 2 ms", `p99 ${ms(quantile(times, 0.99))} ms (median ${ms(quantile(times, 0.5))} ms)`]);

  const session = await page.createCDPSession();
  await session.send("Performance.enable");
  const metric = async () => Object.fromEntries((await session.send("Performance.getMetrics")).metrics
                                                    .map(m => [m.name, m.value]));
  // The stroke's recovery copy is written a second after it, and the
  // panel button's timer, which the moves started, ends 3 s after the last.
  await new Promise(resolve => setTimeout(resolve, 4000));
  const before = await metric();
  await new Promise(resolve => setTimeout(resolve, idleSeconds * 1000));
  const after = await metric();
  rows.push([`script time while idle, the pointer resting on the picture, ${idleSeconds} s`, "0",
             `${ms((after.ScriptDuration - before.ScriptDuration) * 1000)} ms of script ` +
             `(${ms((after.TaskDuration - before.TaskDuration) * 1000)} ms of all the page's tasks)`]);
  await context.close();
}

// --- Script time while idle -----------------------------------------------------
// The DevTools protocol's own count of the time spent in script and in tasks.
{
  const context = await browser.createBrowserContext();
  const page = await lib.openPage(browser, url, {context});
  // The first visit's service worker has kept the site (its events reach
  // the page once): from then on the page only waits.
  await workerActive(page);
  await lib.typeAndWait(page, "4");
  const session = await page.createCDPSession();
  await session.send("Performance.enable");
  const metric = async () => Object.fromEntries((await session.send("Performance.getMetrics")).metrics
                                                    .map(m => [m.name, m.value]));
  // The edit's recovery copy is written a second after it (about 0.5 ms of
  // script): the count starts once it is through.
  await new Promise(resolve => setTimeout(resolve, 2000));
  const before = await metric();
  await new Promise(resolve => setTimeout(resolve, idleSeconds * 1000));
  const after = await metric();
  const scriptMs = (after.ScriptDuration - before.ScriptDuration) * 1000;
  const taskMs = (after.TaskDuration - before.TaskDuration) * 1000;
  rows.push([`script time while idle, ${idleSeconds} s`, "0",
             `${ms(scriptMs)} ms of script (${ms(taskMs)} ms of all the page's tasks, the metrics ` +
             "calls' own included)"]);
  await context.close();
}

// --- From the worker's cache, with no network ---------------------------------------
// A context of its own and a server of its own: the first visit fills the
// service worker's cache, then the server is stopped and the page loaded
// again twenty times, every file from the cache.
{
  const own = await lib.serve({site});
  const context = await browser.createBrowserContext();
  const page = await lib.openPage(browser, `${own.base}/site/`, {context});
  await workerActive(page);
  await own.close();
  const offline = [];
  for (let i = 0; i < 20; ++i) {
    await page.reload();
    await lib.editorIdle(page, 0);
    if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) {
      throw new Error("the page did not come from its service worker");
    }
    offline.push(await page.evaluate(() => Module.quarnelShownAt));
  }
  await context.close();
  rows.push(["navigation to first frame from the worker's cache, server stopped (median of 20)",
             "under 100 ms",
             `${ms(quantile(offline, 0.5))} ms (${ms(Math.min(...offline))} to ${ms(Math.max(...offline))})`]);
}

// --- Size ---------------------------------------------------------------------
const gz = file => zlib.gzipSync(fs.readFileSync(path.join(site, file)), {level: 9}).length;
const raw = file => fs.statSync(path.join(site, file)).size;
const total = gz("index.wasm") + gz("index.js");
rows.push([".wasm + .js gzipped", "under 80 KB",
           `${(total / 1024).toFixed(1)} KB (wasm ${(gz("index.wasm") / 1024).toFixed(1)} KB of ` +
           `${(raw("index.wasm") / 1024).toFixed(1)} KB, js ${(gz("index.js") / 1024).toFixed(1)} KB of ` +
           `${(raw("index.js") / 1024).toFixed(1)} KB)`]);
// Everything the service worker keeps: the site's folder, itself included.
const siteFiles = fs.readdirSync(site).filter(name => fs.statSync(path.join(site, name)).isFile());
const siteRaw = siteFiles.reduce((sum, name) => sum + raw(name), 0);
const siteGz = siteFiles.reduce((sum, name) => sum + gz(name), 0);
rows.push([`the whole site, ${siteFiles.length} files (${siteFiles.join(", ")})`, "",
           `${(siteRaw / 1024).toFixed(1)} KB, ${(siteGz / 1024).toFixed(1)} KB gzipped`]);

await browser.close();
await server.close();

console.log("| figure | target | measured |\n|---|---|---|");
for (const row of rows) console.log(`| ${row.join(" | ")} |`);
console.log("\n| key kind | median | p99 | slowest |\n|---|---|---|---|");
for (const [name, median, p99, max] of latencyRows) console.log(`| ${name} | ${ms(median)} ms | ${ms(p99)} ms | ${ms(max)} ms |`);
console.log("\n| pointer move | median | p99 | slowest |\n|---|---|---|---|");
for (const [name, median, p99, max] of pointerRows) console.log(`| ${name} | ${ms(median)} ms | ${ms(p99)} ms | ${ms(max)} ms |`);
