// Takes docs/web-screenshot.png: the page in headless Chromium, a window of
// 960x640 CSS pixels, the editor at scale 3 after a few edits, a save and an
// export. (A whole-page shot would stretch the window over the panel, and
// the screen with it.) Not a test; run it after `make web`:
//
//   node data/take_web_screenshot.mjs [SITE_DIR [OUT_PNG]]
import path from "node:path";
import {fileURLToPath} from "node:url";

import * as lib from "../tests/web/lib.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const site = path.resolve(process.argv[2] || path.join(root, "build-web/site"));
const out = path.resolve(process.argv[3] || path.join(root, "docs/web-screenshot.png"));

const server = await lib.serve({site});
const browser = await lib.launch();
try {
  const page = await browser.newPage();
  await page.setViewport({width: 960, height: 640});
  await page.goto(`${server.base}/site/`);
  await lib.editorIdle(page, 0);
  await lib.steps(page, ["ArrowRight", "ArrowRight", "4", "ArrowDown", "3", "ArrowDown", "2", "S",
                         ...lib.typed("FONT"), "Enter", "X", ...lib.typed("FONT"), "Enter"]);
  await page.screenshot({path: out});
  console.log(`take_web_screenshot: ${out}`);
} finally {
  await browser.close();
  await server.close();
}
