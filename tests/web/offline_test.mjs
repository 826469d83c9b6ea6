// The site as a web app: after one visit its service worker starts it with
// the server gone, the stored files there; a new build is taken by the next
// load and shown by the one after, the editor that found it left running;
// Chromium finds it installable, its manifest's icons the page's icon
// scaled by whole numbers; the single file registers no worker.
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {test} from "node:test";

import * as lib from "./lib.mjs";

const kSourceDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");

// A copy of the built site, served alone, so that a test may change it.
async function servedCopy() {
  const dir = lib.scratchDir("site");
  fs.cpSync(path.join(lib.env("QUARNEL_PAGE_DIR"), "site"), dir, {recursive: true});
  const server = await lib.serve({app: dir});
  return {dir, server, url: `${server.base}/app/`};
}

// Waits until the worker of the page's build is active and its cache filled.
async function workerReady(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    if (registration.active.state !== "activated") {
      await new Promise(resolve => registration.active.addEventListener("statechange", resolve));
    }
    return caches.keys();
  });
}

function buildOf(dir) {
  return /const kBuild = "([0-9a-f]{64})"/.exec(fs.readFileSync(path.join(dir, "worker.js"), "latin1"))[1];
}

const kSave = name => ["S", ...lib.typed(name), "Enter"];
// The cache of a build of the site served at `url`: named for that copy of
// the site and for the build.
const cacheOf = (url, build) => `quarnel-site-${url}-${build}`;

test("after one visit the page starts with the server gone, its files there", async () => {
  const {server, url, dir} = await servedCopy();
  const browser = await lib.launch();
  try {
    const page = await lib.openPage(browser, url);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null,
                 "the first visit comes from the network");
    assert.deepEqual(await workerReady(page), [cacheOf(url, buildOf(dir))]);
    await lib.steps(page, ["4", ...kSave("AWAY")]);
    await server.close();
    await page.reload();
    await lib.editorIdle(page, 0);
    assert.notEqual(await page.evaluate(() => navigator.serviceWorker.controller), null);
    assert.equal(await page.evaluate(() => typeof WebAssembly.Module), "function");
    await page.waitForSelector('#files tr[data-name="AWAY.QNL"]');
    // And the saved set loads, with the network still gone.
    await lib.steps(page, ["L", ...lib.typed("AWAY"), "Enter"]);
    assert.deepEqual([...(await lib.storedFiles(page)).keys()], ["AWAY.QNL"]);
  } finally {
    await browser.close();
    await server.close();
  }
});

test("a new build is taken by the next load, not under the running editor, and shown by the one after",
     async () => {
  const {server, url, dir} = await servedCopy();
  const browser = await lib.launch();
  try {
    const page = await lib.openPage(browser, url);
    const oldBuild = buildOf(dir);
    await workerReady(page);
    await lib.steps(page, ["4", ...kSave("KEPT")]);
    const kept = (await lib.storedFiles(page)).get("KEPT.QNL");

    // The new build: its page marked, its worker written again as the build writes it.
    const index = path.join(dir, "index.html");
    fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("<head>",
                                                                   '<head>\n<meta name="build" content="new">'));
    execFileSync("cmake", [`-DQUARNEL_SITE_DIR=${dir}`,
                           `-DQUARNEL_WORKER_TEMPLATE=${path.join(kSourceDir, "web", "worker.js")}`, "-P",
                           path.join(kSourceDir, "web", "site_worker.cmake")]);
    const newBuild = buildOf(dir);
    assert.notEqual(newBuild, oldBuild, "the worker changes with any file of the site");

    const marked = () => page.evaluate(() => document.querySelector('meta[name="build"]') !== null);
    // The load after the build: the old build still, while the new one is
    // fetched and takes over.
    await page.reload();
    await lib.editorIdle(page, 0);
    assert.equal(await marked(), false, "the old build is shown");
    await page.evaluate(() => { window.sameDocument = true; });
    await lib.waitFor(page, name => caches.keys().then(keys => keys.length === 1 && keys[0] === name),
                      {pollMs: 50, timeoutMs: 20000}, cacheOf(url, newBuild));
    // The running editor goes on as it was, on the page it started on.
    await lib.steps(page, ["ArrowRight", "3"]);
    assert.equal(await page.evaluate(() => window.sameDocument === true), true, "the page was not reloaded");
    assert.equal(await marked(), false);

    // The load after that: the new build, with the stored file untouched.
    await lib.steps(page, [...kSave("KEPT"), "y"]);
    await page.reload();
    await lib.editorIdle(page, 0);
    assert.equal(await marked(), true, "the new build is shown");
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    const stored = await lib.storedFiles(page);
    assert.deepEqual([...stored.keys()], ["KEPT.QNL"]);
    assert.notDeepEqual(stored.get("KEPT.QNL"), kept, "the second save, made under the old build, is kept");
  } finally {
    await browser.close();
    await server.close();
  }
});

test("Chromium finds the site installable, its icons the page's icon by whole squares",
     lib.chromiumOnly("installability is asked through the DevTools protocol"), async () => {
  const {server, url, dir} = await servedCopy();
  // The browser's default context: a private one reports itself as such.
  const browser = await lib.launch();
  try {
    const page = await lib.openPage(browser, url);
    await workerReady(page);
    const session = await page.createCDPSession();
    const {installabilityErrors} = await session.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);

    const manifest = JSON.parse(fs.readFileSync(path.join(dir, "manifest.webmanifest"), "utf8"));
    assert.equal(manifest.display, "standalone");
    assert.equal(manifest.short_name, "Quarnel");
    const icon = lib.decodePng(fs.readFileSync(path.join(kSourceDir, "web", "quarnel.png")));
    for (const size of [192, 512]) {
      const entry = manifest.icons.find(i => i.sizes === `${size}x${size}`);
      assert.ok(entry, `an icon of ${size}`);
      const scaled = lib.decodePng(fs.readFileSync(path.join(dir, entry.src)));
      assert.deepEqual([scaled.width, scaled.height], [size, size]);
      const factor = size / icon.width;
      let differ = 0;
      for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size; ++x) {
          const from = 3 * (Math.floor(y / factor) * icon.width + Math.floor(x / factor));
          if (scaled.rgb.compare(icon.rgb, from, from + 3, 3 * (y * size + x), 3 * (y * size + x) + 3) !== 0) {
            ++differ;
          }
        }
      }
      assert.equal(differ, 0, `${size}: every pixel is its square's pixel of the icon`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
});

test("the single file has no manifest and registers no worker", async () => {
  const pageDir = lib.env("QUARNEL_PAGE_DIR");
  const server = await lib.serve({single: pageDir}, {policy: null});
  const browser = await lib.launch();
  try {
    const page = await lib.openPage(browser, `${server.base}/single/quarnel.html`);
    await lib.typeAndWait(page, "4");
    assert.equal(await page.$('link[rel="manifest"]'), null);
    assert.deepEqual(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length),
                     0);
  } finally {
    await browser.close();
    await server.close();
  }
});
