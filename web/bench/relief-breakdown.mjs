// Where the 3D view's redraw goes on Chromium's software renderer: the
// heaviest brush step (the Terrain view with 3D at 800 x 400, a round brush
// of 31, all four mirrors, 60 steps), drawn whole and with one part of the
// drawing left out each time, from the frame's start to the 3D picture (a
// pixel read back waits for the renderer). A measurement, not a test.
//
//   node web/bench/relief-breakdown.mjs [VARIANT ...]
//
// whole      the view as it is
// no-upload  the cells' texture not sent (the picture goes stale)
// no-relief  the land's triangles not drawn
// no-pixels  the land's triangles drawn into a scissor of one pixel: what
//            is left is placing and setting up the triangles
// no-sea     the sea and the marker not drawn
import { cellPoint, click, launch, nextFrame, openMap, sample } from "../tests/support.mjs";

const STEPS = 60;
const variants = process.argv.length > 2 ? process.argv.slice(2) : ["whole", "no-upload", "no-relief", "no-pixels",
  "no-sea"];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await launch("chromium");
try {
  for (const variant of variants) {
    const page = await browser.newPage({ width: 1900, height: 1000 });
    await page.addInitScript((leftOut) => {
      const gl = WebGL2RenderingContext.prototype;
      const { drawElements, drawArrays, texSubImage2D } = gl;
      gl.drawElements = function relief(...args) {
        if (leftOut === "no-relief") {
          return;
        }
        if (leftOut === "no-pixels") {
          this.enable(this.SCISSOR_TEST);
          this.scissor(0, 0, 1, 1);
        }
        drawElements.apply(this, args);
        this.disable(this.SCISSOR_TEST);
      };
      gl.drawArrays = function flat(...args) {
        if (leftOut !== "no-sea") {
          drawArrays.apply(this, args);
        }
      };
      gl.texSubImage2D = function upload(...args) {
        if (leftOut !== "no-upload") {
          texSubImage2D.apply(this, args);
        }
      };
    }, variant);
    await page.goto();
    await openMap(page, sample("island.zrd"), "island.zrd");
    await page.evaluate(async () => {
      document.getElementById("relief").style.width = "802px";
      document.getElementById("relief").style.height = "402px";
      await new Promise((resolve) => requestIdleCallback(resolve));
      document.getElementById("show-3d").click();
      await new Promise((resolve) => requestAnimationFrame(resolve));
    });
    await click(page, "Terrain");
    await click(page, "Raise");
    await click(page, "Round");
    await click(page, "All four quarters");
    await page.evaluate(() => {
      const box = document.getElementById("brush-size");
      box.value = "31";
      box.dispatchEvent(new Event("input", { bubbles: true }));
      const gl = document.getElementById("relief").getContext("webgl2");
      window.redraws = [];
      document.getElementById("map").addEventListener("pointermove", (event) => {
        if (event.buttons === 1) {
          requestAnimationFrame(() => { window.frameStart = performance.now(); });
        }
      }, { capture: true });
      window.addEventListener("pointermove", (event) => {
        if (event.buttons === 1) {
          requestAnimationFrame(() => {
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
            window.redraws.push(performance.now() - window.frameStart);
          });
        }
      });
    });
    const from = await cellPoint(page, 30, 30);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let i = 0; i < STEPS; ++i) {
      const point = await cellPoint(page, 30 + i, 30);
      await page.mouse.move(point.x, point.y);
      await nextFrame(page);
    }
    await page.mouse.up();
    const redraws = await page.evaluate(() => window.redraws);
    console.log(`${variant.padEnd(10)} median / max ${median(redraws).toFixed(1)} / ${Math.max(...redraws).toFixed(1)} ms ` +
      `(${redraws.length} steps)`);
    await page.close();
  }
} finally {
  await browser.close();
}
