// What the browser tests share: Debian's Chromium driven by playwright-core,
// the page opened from disk with every network request refused, the native
// commands to compare with, and small pictures made here.
//
// Environment: ZRDEDIT_PAGE (the built page), ZRDCONV_BIN and ZRDPATCH_BIN
// (the native commands), CHROMIUM (the browser). A missing page or browser
// skips the tests, except in CI.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import zlib from "node:zlib";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const PAGE = process.env.ZRDEDIT_PAGE ?? path.join(root, "build-web/zrdedit.html");
export const ZRDCONV = process.env.ZRDCONV_BIN ?? path.join(root, "build/ZRDCONV");
export const ZRDPATCH = process.env.ZRDPATCH_BIN ?? path.join(root, "build/ZRDPATCH");
export const CHROMIUM = process.env.CHROMIUM ?? "/usr/bin/chromium";
export const EXAMPLES = path.join(root, "examples");

export function missing() {
  for (const [what, file] of [["the page", PAGE], ["Chromium", CHROMIUM], ["ZRDCONV", ZRDCONV],
    ["ZRDPATCH", ZRDPATCH], ["playwright-core (npm ci in web/)", path.join(root, "web/node_modules/playwright-core")]]) {
    if (!existsSync(file)) {
      if (process.env.CI) {
        throw new Error(`${what} is required in CI: ${file}`);
      }
      return `${what} is not built or installed (${file})`;
    }
  }
  return null;
}

export async function launch() {
  const { chromium } = await import("playwright-core");
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) {
    args.push("--no-sandbox");
  }
  return chromium.launch({ executablePath: CHROMIUM, args });
}

// A fresh page from file://, with every request that is not the page's
// own file refused and recorded.
export async function openPage(browser) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1200, height: 900 } });
  const page = await context.newPage();
  const refused = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url === pathToFileURL(PAGE).href) {
      return route.continue();
    }
    refused.push(url);
    return route.abort();
  });
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith("file:") && !url.startsWith("data:") && !url.startsWith("blob:")) {
      refused.push(url);
    }
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") {
      errors.push(message.text());
    }
  });
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForSelector("body[data-ready=true]");
  return { page, context, refused, errors };
}

export async function openMap(page, bytes, name = "island.zrd") {
  await page.getByLabel("Open map").setInputFiles({ name, mimeType: "application/octet-stream", buffer: bytes });
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Sea level"));
}

export async function importPicture(page, bytes, name) {
  const before = await page.getByRole("status").textContent();
  const alertBefore = await page.getByRole("alert").textContent();
  await page.getByLabel("Import picture").setInputFiles({ name, mimeType: "application/octet-stream", buffer: bytes });
  await page.waitForFunction(([status, alert]) =>
    document.getElementById("status").textContent !== status ||
    document.getElementById("error").textContent !== alert ||
    document.getElementById("status").textContent.includes("Changed"), [before, alertBefore]);
}

export async function download(page, buttonName) {
  const [saved] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: buttonName }).click()]);
  const file = await saved.path();
  return { name: saved.suggestedFilename(), bytes: readFileSync(file) };
}

// The canvas's own pixels, as grays, the top line first.
export async function canvasGrays(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.evaluate(() => {
    const canvas = document.querySelector("canvas");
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

// The centre of a cell on the screen.
export async function cellPoint(page, column, row) {
  const box = await page.getByRole("img", { name: "Map" }).boundingBox();
  return { x: box.x + (column + 0.5) * box.width / 128, y: box.y + (row + 0.5) * box.height / 64 };
}

export async function clickCell(page, column, row) {
  const point = await cellPoint(page, column, row);
  await page.mouse.click(point.x, point.y);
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
export function zrdpatch(mapBytes, pictureBytes, reduce) {
  const base = path.join(scratch, `p${++counter}`);
  writeFileSync(`${base}.zrd`, mapBytes);
  writeFileSync(`${base}.pic`, pictureBytes);
  try {
    const out = execFileSync(ZRDPATCH, [`${base}.zrd`, `${base}.pic`, `${base}-out.zrd`, ...(reduce ? ["/r"] : [])]);
    return { line: out.toString().trim(), status: 0, map: readFileSync(`${base}-out.zrd`) };
  } catch (error) {
    return { line: error.stdout.toString().trim(), status: error.status, map: null };
  }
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
export function png16(grayOf) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(128, 0);
  header.writeUInt32BE(64, 4);
  header.writeUInt8(16, 8);  // bit depth
  header.writeUInt8(0, 9);   // gray
  const raw = Buffer.alloc(64 * (1 + 256));
  for (let line = 0; line < 64; ++line) {
    for (let column = 0; column < 128; ++column) {
      raw.writeUInt16BE(grayOf(column, line), line * 257 + 1 + 2 * column);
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
