// The map editor's budgets, measured in Debian's Chromium (not a timed
// test): the page's size; opening a map and drawing it; the redraw after a
// brush step, from the pointer event to the drawn canvas; and on a
// 20,000,000-byte map, what 220 strokes of brush 5 add to the renderer's
// memory and how long their redraws take.
//
//   node web/bench/page-benchmark.mjs [PAGE]     (default build-web/zrdedit.html)
import { statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import {
  cellPoint, click, launch, memoryGrowth, nextFrame, openMap, openPage, rendererMemory, sample, strokes,
} from "../tests/support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const pagePath = process.argv[2] ?? path.join(root, "build-web/zrdedit.html");
process.env.ZRDEDIT_PAGE = pagePath;

const OPENS = 30;
const STEPS = 200;
const STROKES = 220;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const max = (values) => Math.max(...values);
const ms = (value) => `${value.toFixed(2)} ms`;
const draws = (page) => page.evaluate(() => performance.getEntriesByName("zrdedit-draw").map((entry) => entry.duration));

async function chooseBrush(page) {
  await click(page, "Raise");
  await page.evaluate(() => document.querySelector('input[name="brush"][value="5"]').click());
}

const browser = await launch("chromium");
try {
  const page = await openPage(browser);
  const island = sample("island.zrd");
  const opens = [];
  for (let i = 0; i < OPENS; ++i) {
    await openMap(page, island, `island-${i}.zrd`);
    opens.push(await page.evaluate(() => performance.getEntriesByName("zrdedit-open").at(-1).duration));
  }

  // One brush step per pointer event: its latency runs from the event to
  // the end of the redraw it asked for.
  await chooseBrush(page);
  await page.evaluate(() => {
    performance.clearMeasures("zrdedit-draw");
    window.benchmark = { latencies: [], pending: [] };
    document.getElementById("map").addEventListener("pointermove",
      (event) => window.benchmark.pending.push(event.timeStamp), { capture: true });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        const end = entry.startTime + entry.duration;
        for (const start of window.benchmark.pending.splice(0)) {
          window.benchmark.latencies.push(end - start);
        }
      }
    }).observe({ entryTypes: ["measure"] });
  });
  const start = await cellPoint(page, 2, 2);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let i = 0; i < STEPS; ++i) {
    const point = await cellPoint(page, 2 + (i % 120), 2 + Math.floor(i / 120) * 20);
    await page.mouse.move(point.x, point.y);
    await nextFrame(page);
  }
  await page.mouse.up();
  const stepDraws = await draws(page);
  const latencies = await page.evaluate(() => window.benchmark.latencies);
  await page.close();

  // The terrain tools in the Terrain view, zoomed in: a step of each brush
  // tool, and a Fill of the whole map (a flat map is one region).
  const terrain = await openPage(browser);
  await openMap(terrain, island, "island.zrd");
  await click(terrain, "Terrain");
  await click(terrain, "Zoom in");
  await click(terrain, "Zoom in");
  const toolDraws = {};
  const terrainOpens = [];
  for (const tool of ["Set", "Raise", "Lower", "Smooth", "Flatten"]) {
    await click(terrain, tool);
    await terrain.evaluate(() => performance.clearMeasures("zrdedit-draw"));
    const first = await cellPoint(terrain, 30, 20);
    await terrain.mouse.move(first.x, first.y);
    await terrain.mouse.down();
    for (let i = 0; i < 40; ++i) {
      const point = await cellPoint(terrain, 30 + (i % 20), 20 + Math.floor(i / 20) * 4);
      await terrain.mouse.move(point.x, point.y);
      await nextFrame(terrain);
    }
    await terrain.mouse.up();
    toolDraws[tool] = await draws(terrain);
  }
  for (let i = 0; i < 10; ++i) {
    await openMap(terrain, island, `again-${i}.zrd`);
    terrainOpens.push(await terrain.evaluate(() => performance.getEntriesByName("zrdedit-open").at(-1).duration));
  }
  const fills = [];
  for (let i = 0; i < 10; ++i) {
    await openMap(terrain, Buffer.alloc(40988), "flat.zrd");
    await click(terrain, "Fill");
    await terrain.evaluate((level) => {
      const box = document.getElementById("height");
      box.value = String(level);
      box.dispatchEvent(new Event("input"));
    }, 1 + (i % 30));
    const point = await cellPoint(terrain, 10, 10);
    await terrain.mouse.click(point.x, point.y);
    await nextFrame(terrain);
    fills.push(await terrain.evaluate(() => performance.getEntriesByName("zrdedit-fill").at(-1).duration));
  }
  await terrain.close();

  // A map of 20,000,000 bytes: strokes keep what they changed, not copies.
  const big = await openPage(browser);
  const bytes = Buffer.alloc(20000000);
  island.copy(bytes);
  await openMap(big, bytes, "big.zrd");
  await nextFrame(big);
  // Opening leaves garbage (the file's bytes, twice) that the renderer hands
  // back only over the next strokes: the reading starts after 20 of them.
  await strokes(big, 20);
  const opened = await rendererMemory(big);
  await chooseBrush(big);
  await big.evaluate(() => performance.clearMeasures("zrdedit-draw"));
  await strokes(big, STROKES);
  const grown = memoryGrowth(opened, await rendererMemory(big));
  const bigDraws = await draws(big);
  await big.close();

  const size = statSync(pagePath).size;
  const verdict = (value, limit) => (value <= limit ? "met" : "MISSED");
  const mb = (value) => `${(value / 1048576).toFixed(1)} MB`;
  console.log(`${await browser.version()}, page ${path.basename(pagePath)}`);
  console.log(`Page size                                ${size} bytes (target <= 409600): ${verdict(size, 409600)}`);
  console.log(`Open a map and draw it, median / max     ${ms(median(opens))} / ${ms(max(opens))} ` +
    `(target <= 50 ms): ${verdict(max(opens), 50)}`);
  console.log(`Redraw after a brush step, median / max  ${ms(median(stepDraws))} / ${ms(max(stepDraws))} ` +
    `(target <= 16 ms, one frame): ${verdict(max(stepDraws), 16)}`);
  console.log(`Pointer event to drawn, median / max     ${ms(median(latencies))} / ${ms(max(latencies))} ` +
    "(includes the wait for the next frame)");
  console.log(`20 MB map, renderer growth in ${STROKES} strokes after 20 ${mb(grown)} (target <= 100 MB): ` +
    `${verdict(grown, 100 * 1048576)}`);
  console.log(`20 MB map, redraw after a stroke, median / max ${ms(median(bigDraws))} / ${ms(max(bigDraws))} ` +
    `(target <= 16 ms): ${verdict(max(bigDraws), 16)}`);
  console.log(`Terrain view: open a map and draw it, median / max ${ms(median(terrainOpens))} / ` +
    `${ms(max(terrainOpens))} (target <= 50 ms): ${verdict(max(terrainOpens), 50)}`);
  for (const [tool, times] of Object.entries(toolDraws)) {
    console.log(`Terrain view, zoomed in, ${tool} step redrawn, median / max ${ms(median(times))} / ` +
      `${ms(max(times))} (target <= 16 ms): ${verdict(max(times), 16)}`);
  }
  console.log(`Fill of the whole map, to the drawn map, median / max ${ms(median(fills))} / ${ms(max(fills))} ` +
    `(target <= 16 ms): ${verdict(max(fills), 16)}`);
  console.log(`(${OPENS} opens, ${stepDraws.length} redraws, ${latencies.length} brush steps, ` +
    `${bigDraws.length} redraws on the 20 MB map)`);
} finally {
  await browser.close();
}
