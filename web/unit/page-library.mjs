// The library as the page loads it, for Node's tests: the module's script
// with the WebAssembly the page carries (packed: gzip in base64), unpacked,
// and wrapped by the page's own library.js. Tests that compare it with the
// native commands need those built too (tests/support.mjs names them).
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";

import { createLibrary } from "../src/library.js";
import { ZRDCONV, ZRDEXPORT, ZRDGEN, ZRDPATCH } from "../tests/support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const MODULE = process.env.ZRDEDIT_MODULE ?? path.join(root, "build-web/web/zrdedit-module.js");

function why(needs) {
  const absent = needs.find(([, file]) => !existsSync(file));
  if (!absent) {
    return false;
  }
  const reason = `${absent[0]} is not built (${absent[1]})`;
  if (process.env.CI) {
    throw new Error(`${reason}, and CI needs it`);
  }
  return reason;
}

// Why the module's tests cannot run here (false when they can); in CI a
// missing module is a failure.
export const noModule = why([["the page's module", MODULE]]);
// The same, for tests that compare with the native commands.
export const noCommands = noModule || why([["ZRDCONV", ZRDCONV], ["ZRDPATCH", ZRDPATCH], ["ZRDGEN", ZRDGEN],
  ["ZRDEXPORT", ZRDEXPORT]]);

// A new instance of the module (the packed bytes read and unpacked once).
let binary = null;
export function createZrdEdit() {
  binary ??= gunzipSync(Buffer.from(readFileSync(MODULE.replace(/\.js$/, ".packed"), "latin1"), "base64"));
  return createRequire(import.meta.url)(MODULE)({ wasmBinary: binary });
}

// The page's pictures of the map are ImageData, which Node lacks: the
// same shape is enough for the tests.
globalThis.ImageData ??= class ImageData {
  constructor(data, width, height) {
    Object.assign(this, { data, width, height });
  }
};

// A fresh instance of the library, as the page's modules use it.
export async function loadLibrary() {
  return createLibrary(await createZrdEdit());
}
