// Breakdown of a 3D redraw on the software renderer.
import { cellPoint, click, launch, nextFrame, openMap, openPage, sample } from "./tests/support.mjs";
const browser = await launch("chromium");
const variants = process.argv.slice(2).length ? process.argv.slice(2) : ["all", "noterrain", "nosea", "notex", "noclear"];
for (const variant of variants) {
  const page = await browser.newPage({ width: 1900, height: 1000 });
  await page.addInitScript((v) => {
    const P = WebGL2RenderingContext.prototype;
    window.glCalls = { texSub: 0 };
    const de = P.drawElements, da = P.drawArrays, ts = P.texSubImage2D, cl = P.clear;
    P.drawElements = function (...a) {
      if (v === "noterrain") return;
      if (v === "scissor") { this.enable(this.SCISSOR_TEST); this.scissor(0, 0, 1, 1); de.apply(this, a); this.disable(this.SCISSOR_TEST); return; }
      if (v === "strips") { for (let r = 0; r < 63; ++r) de.call(this, this.TRIANGLE_STRIP, 256, this.UNSIGNED_SHORT, r * 257 * 2); return; }
      if (v === "reverse") { for (let r = 62; r >= 0; --r) de.call(this, this.TRIANGLE_STRIP, 256, this.UNSIGNED_SHORT, r * 257 * 2); return; }
      if (v === "half") { de.call(this, a[0], Math.floor(a[1] / 2), a[2], a[3]); return; }
      de.apply(this, a); };
    const ss = P.shaderSource;
    P.shaderSource = function (sh, src) {
      if (v === "nonormal") src = src.replace(/vec3 normal = normalize\(vec3\([^;]*;/s, "vec3 normal = vec3(0.0, 1.0, 0.0);");
      if (v === "mediump") src = src.replace("uniform sampler2D cells;", "precision mediump float;\nuniform sampler2D cells;");
      return ss.call(this, sh, src); };
    P.drawArrays = function (...a) { if (v !== "nosea") da.apply(this, a); };
    P.texSubImage2D = function (...a) { window.glCalls.texSub++; if (v !== "notex") ts.apply(this, a); };
  }, variant);
  await page.goto();
  await openMap(page, sample("island.zrd"), "island.zrd");
  await page.evaluate(async () => {
    document.getElementById("relief").style.width = "802px";
    document.getElementById("relief").style.height = "402px";
    await new Promise((r) => requestIdleCallback(r));
    document.getElementById("show-3d").click();
    await new Promise((r) => requestAnimationFrame(r));
  });
  await click(page, "Terrain");
  await click(page, "Raise");
  await click(page, "Round");
  await click(page, "All four quarters");
  await page.evaluate(() => { const b = document.getElementById("brush-size"); b.value = "31"; b.dispatchEvent(new Event("input", { bubbles: true })); });
  await page.evaluate(() => {
    window.res = { redraws: [], d3: [] };
    const gl = document.getElementById("relief").getContext("webgl2");
    window.finish3d = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    document.getElementById("map").addEventListener("pointermove", (e) => { if (e.buttons === 1) requestAnimationFrame(() => { window.res.frame = performance.now(); }); }, { capture: true });
    window.addEventListener("pointermove", (e) => { if (e.buttons === 1) requestAnimationFrame(() => { window.finish3d(); window.res.redraws.push(performance.now() - window.res.frame); }); });
  });
  const from = await cellPoint(page, 30, 30);
  await page.mouse.move(from.x, from.y); await page.mouse.down();
  for (let i = 0; i < 60; ++i) { const p = await cellPoint(page, 30 + (i % 60), 30); await page.mouse.move(p.x, p.y); await nextFrame(page); }
  await page.mouse.up();
  const r = await page.evaluate(() => ({ redraws: window.res.redraws, draw3d: (window.measures["zrdedit-3d-draw"] ?? []).slice(-60), tex: window.glCalls.texSub }));
  const med = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
  console.log(variant, "redraw median", med(r.redraws).toFixed(2), "max", Math.max(...r.redraws).toFixed(2), "3d-draw(js) median", med(r.draw3d).toFixed(2), "texSub", r.tex);
  await page.close();
}
await browser.close();
