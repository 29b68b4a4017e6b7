// What the browser tests share: Debian's Chromium (playwright-core) and
// Firefox ESR (puppeteer-core over WebDriver BiDi) behind one small shape,
// the page opened from disk, the native commands to compare with, and small
// pictures made here. Everything the tests do to the page is done by input
// (mouse, keyboard) or by the page's own DOM events, so that one test file
// runs in both engines.
//
// Environment: ZRDEDIT_PAGE (the built page), ZRDCONV_BIN, ZRDPATCH_BIN,
// ZRDGEN_BIN and ZRDEXPORT_BIN (the native commands), CHROMIUM and FIREFOX (the browsers). A
// missing page or browser skips the tests, except in CI.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import zlib from "node:zlib";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const PAGE = process.env.ZRDEDIT_PAGE ?? path.join(root, "build-web/zrdedit.html");
export const ZRDCONV = process.env.ZRDCONV_BIN ?? path.join(root, "build/ZRDCONV");
export const ZRDPATCH = process.env.ZRDPATCH_BIN ?? path.join(root, "build/ZRDPATCH");
export const ZRDGEN = process.env.ZRDGEN_BIN ?? path.join(root, "build/ZRDGEN");
export const ZRDEXPORT = process.env.ZRDEXPORT_BIN ?? path.join(root, "build/ZRDEXPORT");
export const CHROMIUM = process.env.CHROMIUM ?? "/usr/bin/chromium";
export const FIREFOX = process.env.FIREFOX ?? "/usr/bin/firefox-esr";
export const EXAMPLES = path.join(root, "examples");

// The engines the tests run in: Debian's Chromium through playwright-core,
// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi.
// ZRDEDIT_ENGINES (say "firefox") runs the tests in some of them, as ctest
// does, one entry for each.
export const ENGINES = (process.env.ZRDEDIT_ENGINES ?? "chromium,firefox").split(",");

export function missing() {
  for (const [what, file] of [["the page", PAGE], ["Chromium", CHROMIUM], ["Firefox ESR", FIREFOX],
    ["ZRDCONV", ZRDCONV], ["ZRDPATCH", ZRDPATCH], ["ZRDGEN", ZRDGEN], ["ZRDEXPORT", ZRDEXPORT],
    ["playwright-core (npm ci in web/)", path.join(root, "web/node_modules/playwright-core")],
    ["puppeteer-core (npm ci in web/)", path.join(root, "web/node_modules/puppeteer-core")]]) {
    if (!existsSync(file)) {
      if (process.env.CI) {
        throw new Error(`${what} is required in CI: ${file}`);
      }
      return `${what} is not built or installed (${file})`;
    }
  }
  return null;
}

// One engine's browser, with what the tests need of its pages in one
// shape whichever library drives it.
// `scrollbars`: Chromium's classic scroll bars, which take room as on a
// desktop (Playwright hides them unless told).
export async function launch(engine, { scrollbars = false } = {}) {
  if (engine === "chromium") {
    const { chromium } = await import("playwright-core");
    // --expose-gc: a memory reading can first let go of what is garbage.
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--js-flags=--expose-gc"];
    if (process.getuid && process.getuid() === 0) {
      args.push("--no-sandbox");
    }
    const browser = await chromium.launch({ executablePath: CHROMIUM, args,
      ignoreDefaultArgs: scrollbars ? ["--hide-scrollbars"] : [] });
    return {
      engine,
      version: () => `Chromium ${browser.version()}`,
      async newPage({ width = 1280, height = 800, scale = 1, touch = false, dark = false } = {}) {
        const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale,
          hasTouch: touch, colorScheme: dark ? "dark" : "light" });
        const page = await context.newPage();
        return wrap(engine, page, () => context.close());
      },
      close: () => browser.close(),
    };
  }
  // Firefox takes its colour scheme from a preference of the browser, so a
  // dark page comes from a second browser, started when first wanted.
  const { default: puppeteer } = await import("puppeteer-core");
  const start = (dark) => puppeteer.launch({ browser: "firefox", executablePath: FIREFOX, headless: true,
    protocol: "webDriverBiDi", extraPrefsFirefox: { "layout.css.prefers-color-scheme.content-override": dark ? 0 : 1 } });
  const browsers = { false: await start(false) };
  return {
    engine,
    version: () => browsers.false.version(),
    // Each page in a context of its own, as in Chromium: its storage
    // starts empty and goes with it.
    async newPage({ width = 1280, height = 800, scale = 1, dark = false } = {}) {
      browsers[dark] ??= await start(dark);
      const context = await browsers[dark].createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: scale });
      return wrap(engine, page, () => context.close());
    },
    close: () => Promise.all(Object.values(browsers).map((browser) => browser.close())),
  };
}

// One engine's browser on a profile of its own in `folder`, which keeps
// what the page stores from one start to the next, and which a test can
// kill as a crash would (SIGKILL, the whole process group). Its pages are
// tabs of one window: they share their storage.
export async function launchProfile(engine, folder) {
  const viewport = { width: 1280, height: 800 };
  if (engine === "chromium") {
    const { chromium } = await import("playwright-core");
    rmSync(path.join(folder, "DevToolsActivePort"), { force: true });
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--no-default-browser-check",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      `--user-data-dir=${folder}`, "--remote-debugging-port=0", "about:blank"];
    if (process.getuid && process.getuid() === 0) {
      args.push("--no-sandbox");
    }
    const child = spawn(CHROMIUM, args, { detached: true, stdio: "ignore" });
    const exited = new Promise((resolve) => child.once("exit", resolve));
    // Chromium writes the port it listens on into the profile.
    const portFile = path.join(folder, "DevToolsActivePort");
    for (const start = Date.now(); !existsSync(portFile) || readFileSync(portFile, "utf8").split("\n").length < 2;) {
      if (Date.now() - start > 20000 || child.exitCode !== null) {
        throw new Error("Chromium did not start");
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const [port, browserPath] = readFileSync(portFile, "utf8").split("\n");
    const browser = await chromium.connectOverCDP(`ws://127.0.0.1:${port}${browserPath}`);
    const context = browser.contexts()[0];
    return {
      engine,
      async newPage() {
        const page = await context.newPage();
        await page.setViewportSize(viewport);
        return wrap(engine, page, () => page.close());
      },
      async kill() {
        process.kill(-child.pid, "SIGKILL");
        await exited;
      },
      async close() {
        await browser.close().catch(() => {});
        if (child.exitCode === null) {
          await this.kill();
        }
      },
    };
  }
  const { default: puppeteer } = await import("puppeteer-core");
  const browser = await puppeteer.launch({ browser: "firefox", executablePath: FIREFOX, headless: true,
    protocol: "webDriverBiDi", userDataDir: folder,
    extraPrefsFirefox: { "layout.css.prefers-color-scheme.content-override": 1 } });
  const child = browser.process();
  const exited = new Promise((resolve) => child.once("exit", resolve));
  return {
    engine,
    async newPage() {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      return wrap(engine, page, () => page.close());
    },
    async kill() {
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {
        child.kill("SIGKILL");  // not the leader of a group of its own
      }
      await exited;
    },
    async close() {
      await browser.close().catch(() => {});
      if (child.exitCode === null && child.signalCode === null) {
        await this.kill();
      }
    },
  };
}

// The page under test in either engine: the page opened from file://,
// every error it reports collected, and its downloads caught in the page.
//
// Save map saves in place where the browser has showSaveFilePicker
// (Chromium): the tests take it away, to see what Save map writes as a
// download, unless a test puts its own in (an init script of its own,
// which runs after this one).
function wrap(engine, page, close) {
  const noPicker = () => {
    window.showSaveFilePicker = undefined;
  };
  const ready = engine === "chromium" ? page.addInitScript(noPicker) : page.evaluateOnNewDocument(noPicker);
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") {
      errors.push(message.text());
    }
  });
  return {
    engine,
    raw: page,
    errors,
    close,
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    mouse: page.mouse,
    keyboard: page.keyboard,
    screenshot: (file) => page.screenshot({ path: file }),
    // Runs fn(arg) in the page before its own scripts, on every load.
    async addInitScript(fn, arg) {
      await ready;
      return engine === "chromium" ? page.addInitScript(fn, arg) : page.evaluateOnNewDocument(fn, arg);
    },
    // The window's new size, as a user's dragging its edge gives it.
    resize: (width, height) => (engine === "chromium" ? page.setViewportSize({ width, height })
      : page.setViewport({ width, height })),
    async goto() {
      await ready;
      await page.goto(pathToFileURL(PAGE).href);
      await page.waitForFunction(() => document.body.dataset.ready === "true");
      await page.evaluate(catchDownloads);
    },
    // Waits until fn(arg) in the page is true, for at most `limit` ms.
    async until(fn, arg, limit = 10000) {
      const start = Date.now();
      while (!(await page.evaluate(fn, arg))) {
        if (Date.now() - start > limit) {
          throw new Error(`timed out waiting for ${fn}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    },
  };
}

// In the page: every download (an <a download> clicked with a blob: URL)
// is kept in window.downloads as { name, bytes }, and nothing is saved.
function catchDownloads() {
  // The page keeps no measures: they are gathered here as they come.
  window.measures = {};
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      (window.measures[entry.name] ??= []).push(entry.duration);
    }
  }).observe({ type: "measure" });
  window.downloads = [];
  const blobs = new Map();
  const create = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = create.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  HTMLAnchorElement.prototype.click = function click() {
    const entry = { name: this.download, bytes: null };
    window.downloads.push(entry);
    blobs.get(this.href).arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      let binary = "";
      for (let at = 0; at < bytes.length; at += 0x8000) {
        binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
      }
      entry.bytes = btoa(binary);  // base64, to leave the page as one string
    });
  };
}

export async function openPage(browser, options) {
  const page = await browser.newPage(options);
  await page.goto();
  return page;
}

// ---- Maps made here

// A map of one height everywhere, with random top bits that must stay.
export function flatMap(height, seaLevel = 0) {
  const map = Buffer.alloc(40988);
  for (let column = 0; column < 128; ++column) {
    for (let row = 0; row < 64; ++row) {
      map[128 * (column + 1) + 2 * row] = 0xe0 | height;
    }
  }
  map[39374] = seaLevel;
  return map;
}

export function withHeight(map, column, row, height) {
  const changed = Buffer.from(map);
  const at = 128 * (column + 1) + 2 * row;
  changed[at] = (changed[at] & 0xe0) | height;
  return changed;
}

// ---- Acting as a user would

// The centre of the element a user knows by `name`: a button's text, a
// control's label, or an aria-label; in the open dialog, if one is.
export async function centreOf(page, name) {
  return page.evaluate((wanted) => {
    const named = (element) => (element.getAttribute("aria-label") ?? element.labels?.[0]?.textContent ??
      element.textContent).trim();
    // While a dialog is open, the page behind it is out of reach.
    const scope = document.querySelector("dialog[open]") ?? document;
    const element = [...scope.querySelectorAll("button, input, canvas, [role=dialog] button")]
      .find((candidate) => named(candidate) === wanted && candidate.getClientRects().length > 0);
    if (!element) {
      throw new Error(`no visible control named ${wanted}`);
    }
    const target = element.type === "file" || element.type === "radio" || element.type === "checkbox"
      ? element.labels[0] : element;
    // Scrolled into sight first, as a user would.
    const before = target.getBoundingClientRect();
    if (before.top < 0 || before.bottom > innerHeight) {
      target.scrollIntoView({ block: "center" });
    }
    const box = target.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }, name);
}

// A command in a menu (File, Edit) is reached as a user reaches it: its
// menu is opened first, then the item clicked; so is a control in a sheet
// that is closed (on a phone: the view's controls, the tool's options, the
// panel), its sheet opened first.
export async function click(page, name) {
  const opener = await page.evaluate((wanted) => {
    const named = (element) => (element.getAttribute("aria-label") ?? element.labels?.[0]?.textContent ??
      element.textContent).trim();
    if (document.querySelector("dialog[open]") !== null) {
      return null;
    }
    const item = [...document.querySelectorAll('[role="menuitem"]')].find((candidate) => named(candidate) === wanted);
    const menu = item?.closest('[role="menu"]');
    if (menu) {
      return menu.hidden ? named(document.querySelector(`[aria-controls="${menu.id}"]`)) : null;
    }
    const controls = [...document.querySelectorAll("button, input")].filter((candidate) => named(candidate) === wanted);
    const sheet = controls.some((control) => control.getClientRects().length > 0) ? null
      : controls.map((control) => control.closest(".sheet:not(.open)")).find(Boolean);
    return sheet ? named(document.querySelector(`[aria-controls="${sheet.id}"]`)) : null;
  }, name);
  if (opener !== null) {
    const at = await centreOf(page, opener);
    await page.mouse.click(at.x, at.y);
  }
  const { x, y } = await centreOf(page, name);
  await page.mouse.click(x, y);
}

// Opens the sheet (on a phone) that holds the element `id`, as a user
// would with its button, if it is closed; says whether it did.
export async function openSheetOf(page, id) {
  const opener = await page.evaluate((wanted) => {
    const sheet = document.getElementById(wanted).closest(".sheet:not(.open)");
    return sheet && getComputedStyle(sheet).display === "none"
      ? document.querySelector(`[aria-controls="${sheet.id}"]`).textContent.trim() : null;
  }, id);
  if (opener !== null) {
    const at = await centreOf(page, opener);
    await page.mouse.click(at.x, at.y);
  }
  return opener !== null;
}

// Whether the control named `name` is disabled.
export function disabled(page, name) {
  return page.evaluate((wanted) => {
    const named = (element) => (element.getAttribute("aria-label") ?? element.labels?.[0]?.textContent ??
      element.textContent).trim();
    return [...document.querySelectorAll("button, input")].find((element) => named(element) === wanted).disabled;
  }, name);
}

// Hands `bytes` named `name` to a file input, as choosing it would.
export function chooseFile(page, inputId, bytes, name) {
  return page.evaluate(([id, data, fileName]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], fileName));
    const input = document.getElementById(id);
    input.files = transfer.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }, [inputId, Buffer.from(bytes).toString("base64"), name]);
}

// Drops a file on the map's place, as a file manager would (with Shift
// held, if `shiftKey`).
export function dropFile(page, bytes, name, { shiftKey = false } = {}) {
  return page.evaluate(([data, fileName, shift]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], fileName));
    const zone = document.getElementById("drop-zone");
    const init = { dataTransfer: transfer, bubbles: true, cancelable: true, shiftKey: shift };
    zone.dispatchEvent(new DragEvent("dragover", init));
    zone.dispatchEvent(new DragEvent("drop", init));
  }, [Buffer.from(bytes).toString("base64"), name, shiftKey]);
}

const text = (page, id) => page.evaluate((element) => document.getElementById(element).textContent, id);
export const statusText = (page) => text(page, "status");
export const alertText = (page) => text(page, "error");
export const readout = (page) => text(page, "cell");

// Opens a map with Open map (discarding unsaved changes when asked), and
// waits until it is drawn.
export async function openMap(page, bytes, name = "island.zrd") {
  // Each map opened is one more "zrdedit-open" measure of the page's.
  const before = await page.evaluate(() => window.measures["zrdedit-open"]?.length ?? 0);
  await chooseFile(page, "open-map", bytes, name);
  await page.until((count) => (window.measures["zrdedit-open"]?.length ?? 0) > count ||
    document.querySelector("dialog[open]") !== null, before);
  if (await page.evaluate(() => document.querySelector("dialog[open]") !== null)) {
    await click(page, "Discard changes");
  }
  await page.until((count) => (window.measures["zrdedit-open"]?.length ?? 0) > count, before);
  await nextFrame(page);
}

export async function importPicture(page, bytes, name) {
  await page.evaluate(() => {
    document.getElementById("error").textContent = "";
    document.getElementById("status").dataset.before = document.getElementById("status").textContent;
  });
  await chooseFile(page, "import-picture", bytes, name);
  await page.until(() => document.getElementById("error").textContent !== "" ||
    document.getElementById("status").textContent.includes("Changed"));
}

// Chooses a picture with Import picture and waits for the "Import
// picture" dialog that a picture of another size opens.
export async function importThroughDialog(page, bytes, name) {
  // An error from before is no answer: only one about this picture is.
  await page.evaluate(() => {
    document.getElementById("error").textContent = "";
  });
  await chooseFile(page, "import-picture", bytes, name);
  await page.until(() => document.getElementById("import-dialog").open ||
    document.getElementById("error").textContent !== "");
}

// The import dialog's preview, RGBA, the top line first.
export function previewPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("import-preview");
    return [...canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data];
  });
}

// The 3D view's picture as the screen shows it, after the next frame:
// { width, height, data } with 4 bytes a pixel, the top line first.
export async function reliefPicture(page) {
  await nextFrame(page);
  const { width, height, base64 } = await page.evaluate(() => new Promise((resolve) => {
    // The page keeps no drawing for anyone to read: a wheel of no distance
    // has the view draw at the next frame, and the picture is copied in
    // that frame, after the drawing and before the browser shows it.
    const relief = document.getElementById("relief");
    relief.dispatchEvent(new WheelEvent("wheel", { deltaY: 0, bubbles: true, cancelable: true }));
    requestAnimationFrame(() => {
      const copy = document.createElement("canvas");
      copy.width = relief.width;
      copy.height = relief.height;
      const context = copy.getContext("2d");
      context.drawImage(relief, 0, 0);
      const image = context.getImageData(0, 0, copy.width, copy.height);
      let binary = "";
      for (let i = 0; i < image.data.length; i += 0x8000) {
        binary += String.fromCharCode(...image.data.subarray(i, i + 0x8000));
      }
      resolve({ width: image.width, height: image.height, base64: btoa(binary) });
    });
  }));
  return { width, height, data: Buffer.from(base64, "base64") };
}

// Where two pictures of the 3D view differ: how many pixels, and their
// centre, as fractions of the width and height.
export function difference(before, after) {
  let count = 0;
  let x = 0;
  let y = 0;
  for (let i = 0; i < before.data.length; i += 4) {
    if (before.data[i] !== after.data[i] || before.data[i + 1] !== after.data[i + 1] ||
        before.data[i + 2] !== after.data[i + 2]) {
      const pixel = i / 4;
      count += 1;
      x += pixel % before.width;
      y += Math.floor(pixel / before.width);
    }
  }
  return count === 0 ? { count } : { count, x: x / count / before.width, y: y / count / before.height };
}

// Clicks a button that downloads, and returns what it saved.
export async function download(page, buttonName) {
  const count = await page.evaluate(() => window.downloads.length);
  await click(page, buttonName);
  await page.until((before) => window.downloads.length > before && window.downloads.at(-1).bytes !== null, count);
  const saved = await page.evaluate(() => window.downloads.at(-1));
  return { name: saved.name, bytes: Buffer.from(saved.bytes, "base64") };
}

// Waits for the frame that draws what was just done.
export function nextFrame(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The canvas's own pixels, as grays, the top line first.
export async function canvasGrays(page) {
  await nextFrame(page);
  return page.evaluate(() => {
    const canvas = document.getElementById("map");
    const { data, width, height } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    const grays = [];
    for (let i = 0; i < width * height; ++i) {
      grays.push(data[4 * i]);
      if (data[4 * i + 1] !== data[4 * i] || data[4 * i + 2] !== data[4 * i] || data[4 * i + 3] !== 255) {
        grays.push(-1);  // not gray: shows in the comparison
      }
    }
    return { width, height, grays };
  });
}

// The centre of a cell on the screen, scrolled into sight first (the page,
// then the map's frame) as a user would. A cell off the map (a negative
// row, say) is where it would be.
export async function cellPoint(page, column, row) {
  return page.evaluate(async ([c, r]) => {
    const map = document.getElementById("map");
    const frame = document.getElementById("drop-zone");
    const at = () => {
      const box = map.getBoundingClientRect();
      return { x: box.x + (c + 0.5) * box.width / 128, y: box.y + (r + 0.5) * box.height / 64 };
    };
    const inside = c >= 0 && c < 128 && r >= 0 && r < 64;
    let point = at();
    const shown = frame.getBoundingClientRect();
    if (inside && (point.x < shown.left || point.x > shown.right || point.y < shown.top || point.y > shown.bottom)) {
      frame.scrollLeft += point.x - (shown.left + shown.right) / 2;
      frame.scrollTop += point.y - (shown.top + shown.bottom) / 2;
      point = at();
    }
    // The whole frame in sight where it fits, so that cells asked for one
    // after another stay where they were found.
    const margin = 40;
    const { top, bottom, height } = frame.getBoundingClientRect();
    if (height < innerHeight - 2 * margin) {
      if (top < margin || bottom > innerHeight - margin) {
        frame.scrollIntoView({ block: "center" });
        point = at();
      }
    } else if (point.y < margin || point.y > innerHeight - margin) {
      window.scrollBy(0, point.y - innerHeight / 2);
      point = at();
    }
    // A browser may still be scrolling (Firefox brings a box being typed in
    // back into sight): the point counts once it holds for two frames.
    for (let frames = 0, still = 0; still < 2 && frames < 60; ++frames) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const now = at();
      still = now.x === point.x && now.y === point.y ? still + 1 : 0;
      point = now;
    }
    return point;
  }, [column, row]);
}

export async function clickCell(page, column, row) {
  const point = await cellPoint(page, column, row);
  await page.mouse.click(point.x, point.y);
  await nextFrame(page);
}

// `count` strokes of three pointer moves each, spread over the map.
export async function strokes(page, count) {
  for (let i = 0; i < count; ++i) {
    const from = await cellPoint(page, (i * 7) % 120 + 2, (i * 3) % 60 + 2);
    const to = await cellPoint(page, (i * 11) % 120 + 2, (i * 5) % 60 + 2);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 3 });
    await page.mouse.up();
    await nextFrame(page);
  }
}

// Touches on the map, as the page receives them: pointer events of type
// touch, each { type: "down" | "move" | "up", id, column, row }.
export async function touch(page, events) {
  const points = [];
  for (const event of events) {
    points.push({ ...event, ...(await cellPoint(page, event.column, event.row)) });
  }
  await page.evaluate((list) => {
    const canvas = document.getElementById("map");
    for (const { type, id, x, y } of list) {
      canvas.dispatchEvent(new PointerEvent(`pointer${type}`, { pointerId: id, pointerType: "touch",
        isPrimary: id === 1, clientX: x, clientY: y, button: type === "move" ? -1 : 0, buttons: type === "up" ? 0 : 1,
        bubbles: true, cancelable: true }));
    }
  }, points);
  await nextFrame(page);
}

// Presses the keys one after another with the focus where it is.
export async function press(page, ...keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
  }
  await nextFrame(page);
}

// Focuses the element with this id.
export function focus(page, id) {
  return page.evaluate((element) => document.getElementById(element).focus(), id);
}

// Whether closing the page now would ask first.
export function closingAsks(page) {
  return page.evaluate(() => {
    const event = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  });
}

// The open dialog's accessible name, or null.
export function openDialog(page) {
  return page.evaluate(() => {
    const dialog = document.querySelector("dialog[open]");
    return dialog ? document.getElementById(dialog.getAttribute("aria-labelledby")).textContent : null;
  });
}

// axe-core's violations on the page as it is now.
let axeSource = null;
export async function accessibilityViolations(page) {
  // Read once, and put into a page once (it is half a megabyte).
  if (!(await page.evaluate(() => "axe" in window))) {
    axeSource ??= readFileSync(path.join(root, "web/node_modules/axe-core/axe.min.js"), "utf8");
    await page.evaluate(axeSource);
  }
  return page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ["violations"] });
    return results.violations.map((violation) =>
      `${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`);
  });
}

// The resident memory of Chromium's renderer processes started from this
// one, pid -> bytes (Linux's /proc), once the page has collected its
// garbage.
export async function rendererMemory(page) {
  for (let i = 0; i < 3; ++i) {
    await page.evaluate(() => window.gc?.());
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (/^\d+$/.test(entry)) {
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
        parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      } catch {
        // gone meanwhile
      }
    }
  }
  const ours = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) {
      if (at === process.pid) {
        return true;
      }
    }
    return false;
  };
  const memory = new Map();
  for (const pid of parents.keys()) {
    try {
      if (ours(pid) && readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) {
        memory.set(pid, Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) * 1024);
      }
    } catch {
      // gone meanwhile
    }
  }
  return memory;
}

// How much the renderers that lived through both readings grew: a page
// closed meanwhile, whose renderer went, counts neither way.
export function memoryGrowth(before, after) {
  let growth = 0;
  for (const [pid, bytes] of after) {
    if (before.has(pid)) {
      growth += bytes - before.get(pid);
    }
  }
  return growth;
}

// Which resources the page loaded that are not its own file or data.
export function foreignRequests(page) {
  return page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name)
    .filter((name) => !name.startsWith("data:") && !name.startsWith("blob:") && name !== location.href));
}

// ---- The native commands

const scratch = mkdtempSync(path.join(tmpdir(), "zrdedit-"));
let counter = 0;

export function zrdconv(mapBytes, reduce) {
  const base = path.join(scratch, `c${++counter}`);
  writeFileSync(`${base}.zrd`, mapBytes);
  const out = execFileSync(ZRDCONV, [`${base}.zrd`, `${base}.bmp`, ...(reduce ? ["/r"] : [])]).toString();
  return { report: out.trim(), bitmap: readFileSync(`${base}.bmp`) };
}

// ZRDPATCH's result: its line, its status and the map it wrote.
export function zrdpatch(mapBytes, pictureBytes, reduce, switches = []) {
  const base = path.join(scratch, `p${++counter}`);
  writeFileSync(`${base}.zrd`, mapBytes);
  writeFileSync(`${base}.pic`, pictureBytes);
  try {
    const out = execFileSync(ZRDPATCH,
      [`${base}.zrd`, `${base}.pic`, `${base}-out.zrd`, ...(reduce ? ["/r"] : []), ...switches]);
    return { line: out.toString().trim(), status: 0, map: readFileSync(`${base}-out.zrd`) };
  } catch (error) {
    return { line: error.stdout.toString().trim(), status: error.status, map: null };
  }
}

// The map ZRDGEN writes with `switches`, and its line.
export function zrdgen(switches) {
  const file = path.join(scratch, `g${++counter}.zrd`);
  const line = execFileSync(ZRDGEN, [file, ...switches]).toString().trim();
  return { line, map: readFileSync(file) };
}

// The file ZRDEXPORT writes of `mapBytes` as `outfile` with `switches`.
export function zrdexport(mapBytes, outfile, switches = []) {
  const base = path.join(scratch, `e${++counter}`);
  writeFileSync(`${base}.zrd`, mapBytes);
  execFileSync(ZRDEXPORT, [`${base}.zrd`, `${base}-${outfile}`, ...switches]);
  return readFileSync(`${base}-${outfile}`);
}

export function sample(name) {
  return readFileSync(path.join(EXAMPLES, name));
}

// The grays of an 8-bit BMP as ZRDCONV writes it, the top line first.
export function bitmapGrays(bitmap) {
  const offset = bitmap.readUInt32LE(10);
  const grays = [];
  for (let line = 0; line < 64; ++line) {
    const row = 63 - line;
    for (let column = 0; column < 128; ++column) {
      grays.push(bitmap[offset + row * 128 + column]);
    }
  }
  return grays;
}

// The height bits of a cell in a map's bytes.
export function heightAt(map, column, row) {
  return map[128 * (column + 1) + 2 * row] & 0x1f;
}

// ---- Pictures made here

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32 ? zlib.crc32(body) : crc32(body));
  return Buffer.concat([length, body, crc]);
}

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit) {
      crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
    }
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A 16-bit gray PNG of 128 x 64 from grayOf(column, line) in 0-65535.
export function png16(grayOf, width = 128, height = 64) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.writeUInt8(16, 8);  // bit depth
  header.writeUInt8(0, 9);   // gray
  const stride = 1 + 2 * width;
  const raw = Buffer.alloc(height * stride);
  for (let line = 0; line < height; ++line) {
    for (let column = 0; column < width; ++column) {
      raw.writeUInt16BE(grayOf(column, line), line * stride + 1 + 2 * column);
    }
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// A binary PGM from grayOf(column, line) in 0-255, of any size.
export function pgm(grayOf, width = 128, height = 64) {
  const pixels = Buffer.alloc(width * height);
  for (let line = 0; line < height; ++line) {
    for (let column = 0; column < width; ++column) {
      pixels[line * width + column] = grayOf(column, line);
    }
  }
  return Buffer.concat([Buffer.from(`P5\n${width} ${height}\n255\n`), pixels]);
}
