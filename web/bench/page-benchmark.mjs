// The map editor's budgets, measured in Debian's Chromium (not a timed
// test): the page's size, opening a map and drawing it, and the redraw
// after one brush step, from the pointer event to the drawn canvas.
//
//   node web/bench/page-benchmark.mjs [PAGE]     (default build-web/zrdedit.html)
import { statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { cellPoint, launch, openMap, openPage, sample } from "../tests/support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const page = process.argv[2] ?? path.join(root, "build-web/zrdedit.html");
process.env.ZRDEDIT_PAGE = page;

const OPENS = 30;
const STEPS = 200;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const max = (values) => Math.max(...values);
const ms = (value) => `${value.toFixed(2)} ms`;

const browser = await launch();
try {
  const { page: tab, context } = await openPage(browser);
  const island = sample("island.zrd");
  const opens = [];
  for (let i = 0; i < OPENS; ++i) {
    await openMap(tab, island, `island-${i}.zrd`);
    opens.push(await tab.evaluate(() => performance.getEntriesByName("zrdedit-open").at(-1).duration));
  }

  // One brush step per pointer event: its latency runs from the event to
  // the end of the redraw it asked for.
  await tab.getByRole("radio", { name: "Raise", exact: true }).check();
  await tab.getByRole("group", { name: "Brush size" }).getByRole("radio", { name: "5", exact: true }).check();
  await tab.evaluate(() => {
    window.benchmark = { latencies: [], pending: [] };
    document.querySelector("canvas").addEventListener("pointermove", (event) => window.benchmark.pending.push(event.timeStamp),
      { capture: true });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        const end = entry.startTime + entry.duration;
        for (const start of window.benchmark.pending.splice(0)) {
          window.benchmark.latencies.push(end - start);
        }
      }
    }).observe({ entryTypes: ["measure"] });
  });
  const start = await cellPoint(tab, 2, 2);
  await tab.mouse.move(start.x, start.y);
  await tab.mouse.down();
  for (let i = 0; i < STEPS; ++i) {
    const point = await cellPoint(tab, 2 + (i % 120), 2 + Math.floor(i / 120) * 20);
    await tab.mouse.move(point.x, point.y);
    await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  }
  await tab.mouse.up();
  const draws = await tab.evaluate(() => performance.getEntriesByName("zrdedit-draw").map((entry) => entry.duration));
  const latencies = await tab.evaluate(() => window.benchmark.latencies);
  await context.close();

  const size = statSync(page).size;
  const verdict = (value, limit) => (value <= limit ? "met" : "MISSED");
  console.log(`${await browser.version()}, page ${path.basename(page)}`);
  console.log(`Page size                              ${size} bytes (target <= 409600): ${verdict(size, 409600)}`);
  console.log(`Open a map and draw it, median / max   ${ms(median(opens))} / ${ms(max(opens))} ` +
    `(target <= 50 ms): ${verdict(max(opens), 50)}`);
  console.log(`Redraw after a brush step, median / max ${ms(median(draws))} / ${ms(max(draws))} ` +
    `(target <= 16 ms, one frame): ${verdict(max(draws), 16)}`);
  console.log(`Pointer event to drawn, median / max   ${ms(median(latencies))} / ${ms(max(latencies))} ` +
    "(includes the wait for the next frame)");
  console.log(`(${OPENS} opens, ${draws.length} redraws, ${latencies.length} brush steps)`);
} finally {
  await browser.close();
}
