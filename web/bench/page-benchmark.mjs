// The map editor's budgets, measured in Debian's Chromium (not a timed
// test): the page's size; opening a map and drawing it; the redraw after a
// brush step, from the pointer event to the drawn canvas; and on a
// 20,000,000-byte map, what 220 strokes of brush 5 add to the renderer's
// memory and how long their redraws take, and how long keeping it in the
// browser takes and holds the page up, strokes going on meanwhile; the 3D
// view's opening, redraw and orbiting.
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
const draws = (page) => page.evaluate(() => (window.measures["zrdedit-draw"] ?? []).slice());

async function chooseBrush(page, size = 5) {
  await click(page, "Raise");
  await page.evaluate((wanted) => {
    const box = document.getElementById("brush-size");
    box.value = String(wanted);
    box.dispatchEvent(new Event("input", { bubbles: true }));
  }, size);
}

const browser = await launch("chromium");
try {
  const page = await openPage(browser);
  const island = sample("island.zrd");
  const opens = [];
  for (let i = 0; i < OPENS; ++i) {
    await openMap(page, island, `island-${i}.zrd`);
    opens.push(await page.evaluate(() => window.measures["zrdedit-open"].at(-1)));
  }

  // One brush step per pointer event: its latency runs from the event to
  // the end of the redraw it asked for.
  await chooseBrush(page);
  await page.evaluate(() => {
    delete window.measures["zrdedit-draw"];
    window.benchmark = { latencies: [], pending: [] };
    document.getElementById("map").addEventListener("pointermove",
      (event) => window.benchmark.pending.push(event.timeStamp), { capture: true });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries().filter(({ name }) => name === "zrdedit-draw")) {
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
  const smallKeeps = await page.evaluate(() => window.measures["zrdedit-keep"].slice());
  const smallCopies = await page.evaluate(() => window.measures["zrdedit-keep-copy"].slice());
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
    await terrain.evaluate(() => delete window.measures["zrdedit-draw"]);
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
    terrainOpens.push(await terrain.evaluate(() => window.measures["zrdedit-open"].at(-1)));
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
    fills.push(await terrain.evaluate(() => window.measures["zrdedit-fill"].at(-1)));
  }
  await terrain.close();

  // New map: the preview drawn again after each change of a value, 30
  // seeds and the most rugged terrain with all four mirrors.
  const fresh = await openPage(browser);
  await click(fresh, "New map");
  await fresh.until(() => document.getElementById("new-dialog").open);
  await fresh.evaluate(() => {
    const box = (id, value) => {
      document.getElementById(id).value = String(value);
      document.getElementById(id).dispatchEvent(new Event("input", { bubbles: true }));
    };
    box("new-rough", 9);
    document.querySelector('input[name="new-mirror"][value="xy"]').click();
    for (let seed = 0; seed < 30; ++seed) {
      box("new-seed", seed * 7919);
    }
  });
  const previews = await fresh.evaluate(() => window.measures["zrdedit-new-preview"].slice());
  await fresh.close();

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
  await big.evaluate(() => delete window.measures["zrdedit-draw"]);
  await strokes(big, STROKES);
  const grown = memoryGrowth(opened, await rendererMemory(big));
  const bigDraws = await draws(big);

  // Strokes while the 20 MB map is being kept: each round changes a cell,
  // waits for its store to begin (the copy is measured), and strokes at
  // once, while the store is written. Each step's time runs from the
  // pointer event to the end of its redraw.
  const kept = () => big.evaluate(() => window.measures["zrdedit-keep-copy"]?.length ?? 0);
  await big.evaluate(() => {
    window.benchmark = { latencies: [], pending: [] };
    document.getElementById("map").addEventListener("pointermove",
      (event) => window.benchmark.pending.push(event.timeStamp), { capture: true });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries().filter(({ name }) => name === "zrdedit-draw")) {
        for (const start of window.benchmark.pending.splice(0)) {
          window.benchmark.latencies.push(entry.startTime + entry.duration - start);
        }
      }
    }).observe({ entryTypes: ["measure"] });
  });
  let inFlight = 0;  // rounds whose stroke began before the store was written
  for (let round = 0; round < 10; ++round) {
    const before = await kept();
    const written = await big.evaluate(() => window.measures["zrdedit-keep"]?.length ?? 0);
    const cell = await cellPoint(big, 100, 10 + round);
    await big.mouse.click(cell.x, cell.y);
    await big.until((count) => (window.measures["zrdedit-keep-copy"]?.length ?? 0) > count, before);
    const from = await cellPoint(big, 10, 5 + round * 5);
    await big.mouse.move(from.x, from.y);
    await big.mouse.down();
    if (await big.evaluate((count) => (window.measures["zrdedit-keep"]?.length ?? 0) === count, written)) {
      inFlight += 1;
    }
    for (let i = 1; i <= 10; ++i) {
      const point = await cellPoint(big, 10 + i * 5, 5 + round * 5);
      await big.mouse.move(point.x, point.y);
      await nextFrame(big);
    }
    await big.mouse.up();
  }
  const storingLatencies = await big.evaluate(() => window.benchmark.latencies);
  await big.until(() => (window.measures["zrdedit-keep"]?.length ?? 0) > 0);
  const bigKeeps = await big.evaluate(() => window.measures["zrdedit-keep"].slice());
  const bigCopies = await big.evaluate(() => window.measures["zrdedit-keep-copy"].slice());
  await big.close();

  // The 3D view at 800 x 400: opening it (the first time in a page, its
  // shaders compiled), the redraw after a brush step, and orbiting. Each
  // figure runs to the picture itself: a pixel read back waits for the
  // renderer to finish.
  const opens3d = [];
  let view3d = null;
  for (let i = 0; i < 5; ++i) {
    view3d = await openPage(browser, { width: 1900, height: 1000 });
    await openMap(view3d, island, "island.zrd");
    opens3d.push(await view3d.evaluate(async () => {
      window.finish3d = () => {
        const gl = document.getElementById("relief").getContext("webgl2");
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      };
      // 800 x 400 inside its border, whatever shape the panel gives it.
      document.getElementById("relief").style.width = "802px";
      document.getElementById("relief").style.height = "402px";
      // As a user would, once the page has settled: the view is made while
      // the page is idle after loading, and that comes first.
      await new Promise((resolve) => requestIdleCallback(resolve));
      const start = performance.now();
      document.getElementById("show-3d").click();
      await new Promise((resolve) => requestAnimationFrame(resolve));  // after the 3D view's own frame
      window.finish3d();
      return performance.now() - start;
    }));
    if (i < 4) {
      await view3d.close();
    }
  }
  const size3d = await view3d.evaluate(() => [document.getElementById("relief").width,
    document.getElementById("relief").height]);
  await chooseBrush(view3d);
  // A brush step's redraw runs from the start of the frame that takes it
  // (a frame callback asked for before the map's own: this listener runs
  // before the map's) to the 3D picture finished (one asked for after it);
  // its latency from the pointer event adds the wait for that frame.
  await view3d.evaluate(() => {
    window.benchmark = { redraws: [], latencies: [] };
    const map = document.getElementById("map");
    map.addEventListener("pointermove", (event) => {
      if (event.buttons === 1) {
        requestAnimationFrame(() => { window.benchmark.frame = performance.now(); });
      }
    }, { capture: true });
    window.addEventListener("pointermove", (event) => {
      if (event.buttons === 1) {
        requestAnimationFrame(() => {
          window.finish3d();
          const end = performance.now();
          window.benchmark.redraws.push(end - window.benchmark.frame);
          window.benchmark.latencies.push(end - event.timeStamp);
        });
      }
    });
  });
  // Two strokes of 100 steps: the first in the page pays for what is done
  // once (the unsaved mark appears, the engine compiles what runs hot), so
  // the budget is held by the second; the first is reported beside it. A
  // third in the Terrain view, with a round brush of 31 and all four
  // mirrors: up to 4 x 749 cells a step.
  const strokes3d = [];
  for (const top of [20, 40, 30]) {
    if (strokes3d.length === 2) {
      await click(view3d, "Terrain");
      await click(view3d, "Round");
      await click(view3d, "All four quarters");
      await chooseBrush(view3d, 31);
      // The page's own part of a step: the pointer event's handling (the
      // cells painted), from the first listener to the last.
      await view3d.evaluate(() => {
        delete window.measures["zrdedit-draw"];
        delete window.measures["zrdedit-facts"];
        window.handling = [];
        window.addEventListener("pointermove", (event) => {
          if (event.buttons === 1) {
            window.handlingStart = performance.now();
          }
        }, { capture: true });
        window.addEventListener("pointermove", (event) => {
          if (event.buttons === 1) {
            window.handling.push(performance.now() - window.handlingStart);
          }
        });
      });
    }
    const from = await cellPoint(view3d, 30, top);
    await view3d.mouse.move(from.x, from.y);
    await view3d.mouse.down();
    for (let i = 0; i < 100; ++i) {
      const point = await cellPoint(view3d, 30 + (i % 60), top + Math.floor(i / 60) * 10);
      await view3d.mouse.move(point.x, point.y);
      await nextFrame(view3d);
    }
    await view3d.mouse.up();
    strokes3d.push(await view3d.evaluate(() => {
      const { redraws, latencies } = window.benchmark;
      window.benchmark = { redraws: [], latencies: [] };
      return { redraws, latencies };
    }));
  }
  const [handling, mirroredDraws, factsCounts] = await view3d.evaluate(() => [window.handling,
    window.measures["zrdedit-draw"] ?? [], window.measures["zrdedit-facts"] ?? []]);
  // A whole-map selection placed, and flipped, from the key or the click
  // to the drawn map: with all four mirrors still chosen, each acts on the
  // selection's three images too.
  await view3d.evaluate(() => {
    delete window.measures["zrdedit-block"];
  });
  await view3d.keyboard.down("Control");
  await view3d.keyboard.press("a");
  await view3d.keyboard.press("c");
  await view3d.keyboard.up("Control");
  for (let i = 0; i < 20; ++i) {
    await view3d.keyboard.down("Control");
    await view3d.keyboard.press("v");
    await view3d.keyboard.up("Control");
    await view3d.keyboard.press("Enter");
    await nextFrame(view3d);
  }
  const places = await view3d.evaluate(() => window.measures["zrdedit-block"].splice(0));
  for (let i = 0; i < 20; ++i) {
    await click(view3d, i % 2 === 0 ? "Flip left to right" : "Turn half round");
    await nextFrame(view3d);
  }
  const flips = await view3d.evaluate(() => window.measures["zrdedit-block"].splice(0));
  const fps = await view3d.evaluate(async () => {
    const relief = document.getElementById("relief");
    relief.focus();
    const frames = 120;
    const start = performance.now();
    for (let i = 0; i < frames; ++i) {
      relief.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true }));
      await new Promise((resolve) => requestAnimationFrame(resolve));  // after the orbit's frame
      window.finish3d();
    }
    return frames / ((performance.now() - start) / 1000);
  });
  await view3d.close();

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
  console.log(`Keep a 40,988-byte map in IndexedDB, median / max ${ms(median(smallKeeps))} / ${ms(max(smallKeeps))}, ` +
    `of which the page is held up ${ms(median(smallCopies))} / ${ms(max(smallCopies))} (${smallKeeps.length} stores)`);
  console.log(`Keep the 20 MB map in IndexedDB, median / max ${ms(median(bigKeeps))} / ${ms(max(bigKeeps))}, ` +
    `of which the page is held up ${ms(median(bigCopies))} / ${ms(max(bigCopies))} (target <= 16 ms): ` +
    `${verdict(max(bigCopies), 16)} (${bigKeeps.length} stores)`);
  console.log(`20 MB map, pointer event to drawn while it is kept, median / max ${ms(median(storingLatencies))} / ` +
    `${ms(max(storingLatencies))} (${storingLatencies.length} brush steps, ${inFlight} of 10 strokes begun while ` +
    "the store was written; includes the wait for the next frame)");
  console.log(`New map: the preview after a change, median / max ${ms(median(previews))} / ${ms(max(previews))} ` +
    `(target <= 50 ms): ${verdict(max(previews), 50)} (${previews.length} changes)`);
  console.log(`Terrain view: open a map and draw it, median / max ${ms(median(terrainOpens))} / ` +
    `${ms(max(terrainOpens))} (target <= 50 ms): ${verdict(max(terrainOpens), 50)}`);
  for (const [tool, times] of Object.entries(toolDraws)) {
    console.log(`Terrain view, zoomed in, ${tool} step redrawn, median / max ${ms(median(times))} / ` +
      `${ms(max(times))} (target <= 16 ms): ${verdict(max(times), 16)}`);
  }
  console.log(`Fill of the whole map, to the drawn map, median / max ${ms(median(fills))} / ${ms(max(fills))} ` +
    `(target <= 16 ms): ${verdict(max(fills), 16)}`);
  console.log(`3D view (${size3d.join(" x ")}): open it, median / max ${ms(median(opens3d))} / ` +
    `${ms(max(opens3d))} (target <= 100 ms): ${verdict(max(opens3d), 100)}`);
  const [first3d, steady3d, mirrored3d] = strokes3d;
  console.log(`3D view: redraw after a brush step, to the 3D picture, median / max ${ms(median(steady3d.redraws))} / ` +
    `${ms(max(steady3d.redraws))} (target <= 33 ms): ${verdict(max(steady3d.redraws), 33)}`);
  console.log(`3D view: the same in the page's first stroke, median / max ${ms(median(first3d.redraws))} / ` +
    `${ms(max(first3d.redraws))}`);
  console.log(`3D view: pointer event to the 3D picture, median / max ${ms(median(steady3d.latencies))} / ` +
    `${ms(max(steady3d.latencies))} (includes the wait for the next frame)`);
  console.log(`Terrain view with 3D: a step of a round brush of 31 with all four mirrors, to the 3D picture, ` +
    `median / max ${ms(median(mirrored3d.redraws))} / ${ms(max(mirrored3d.redraws))} (target <= 16 ms): median ` +
    `${verdict(median(mirrored3d.redraws), 16)}, max ${verdict(max(mirrored3d.redraws), 16)}`);
  console.log(`  of which the page's own: painting the step, median / max ${ms(median(handling))} / ` +
    `${ms(max(handling))}; the map's redraw ${ms(median(mirroredDraws))} / ${ms(max(mirroredDraws))}`);
  console.log(`  and the Map facts counted and shown again after each step, median / max ` +
    `${ms(median(factsCounts))} / ${ms(max(factsCounts))} (target <= 2 ms): ${verdict(max(factsCounts), 2)} ` +
    `(${factsCounts.length} counts)`);
  console.log(`A whole-map selection placed with all four mirrors, to the drawn map, median / max ` +
    `${ms(median(places))} / ${ms(max(places))} (target <= 16 ms): ${verdict(max(places), 16)}`);
  console.log(`A whole-map selection flipped or turned with all four mirrors, to the drawn map, median / max ` +
    `${ms(median(flips))} / ${ms(max(flips))} (target <= 16 ms): ${verdict(max(flips), 16)}`);
  console.log(`3D view: orbiting ${fps.toFixed(1)} frames per second (target >= 30): ${fps >= 30 ? "met" : "MISSED"}`);
  console.log(`(${OPENS} opens, ${stepDraws.length} redraws, ${latencies.length} brush steps, ` +
    `${bigDraws.length} redraws on the 20 MB map)`);
} finally {
  await browser.close();
}
