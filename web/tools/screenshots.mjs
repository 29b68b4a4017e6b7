// The README's pictures of the editor, taken from the built page in
// Debian's Chromium: the desktop at 1280 x 800 (the island in the Terrain
// view, the 3D view in the panel) and a phone at 390 x 844.
//   node web/tools/screenshots.mjs [folder]      (docs/ by default)
import path from "node:path";
import { fileURLToPath } from "node:url";
import { click, launch, missing, nextFrame, openMap, openPage, sample } from "../tests/support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const folder = path.resolve(process.argv[2] ?? path.join(root, "docs"));
const lacking = missing();
if (lacking) {
  console.error(`screenshots: ${lacking}`);
  process.exit(1);
}
const browser = await launch("chromium");
try {
  for (const [file, width, height] of [["zrdedit.png", 1280, 800], ["zrdedit-phone.png", 390, 844]]) {
    const page = await openPage(browser, { width, height });
    await openMap(page, sample("island.zrd"), "island.zrd");
    await click(page, "Terrain");
    if (width > 600) {
      await click(page, "Show 3D");
    } else {
      await click(page, "Close View");   // the sheet that Terrain is in
    }
    await page.mouse.move(1, 1);
    await nextFrame(page);
    await nextFrame(page);
    await page.screenshot(path.join(folder, file));
    console.log(path.join(folder, file));
    await page.close();
  }
} finally {
  await browser.close();
}
