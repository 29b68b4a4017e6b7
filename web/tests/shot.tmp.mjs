import { launch, openPage, openMap, sample, click } from "/work/main/web/tests/support.mjs";
const [w, h, file, show3d] = [Number(process.argv[2]), Number(process.argv[3]), process.argv[4], process.argv[5] === "3d"];
const browser = await launch("chromium");
const page = await openPage(browser, { width: w, height: h });
await openMap(page, sample("island.zrd"));
if (show3d) { await click(page, "Show 3D"); await new Promise(r => setTimeout(r, 300)); }
const info = await page.evaluate(() => {
  const r = (id) => { const b = document.getElementById(id).getBoundingClientRect(); return [Math.round(b.left), Math.round(b.top), Math.round(b.right), Math.round(b.bottom)]; };
  return { scrollW: document.documentElement.scrollWidth, scrollH: document.documentElement.scrollHeight, inner: [innerWidth, innerHeight], map: r("map"), frame: r("drop-zone"), status: r("status"), cell: r("cell"), tool: r("tool") };
});
console.log(JSON.stringify(info));
await page.screenshot(file);
await browser.close();
