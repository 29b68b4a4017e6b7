// Packs the page's WebAssembly module to go inside the page: gzip with
// fixed settings (level 9, no name, no time), so that the same module
// makes the same page bit for bit, in base64 for the page's text. The page
// unpacks it with the browser's own DecompressionStream.
//   node pack-module.mjs MODULE.wasm OUTPUT
import { readFileSync, writeFileSync } from "node:fs";
import { constants, gzipSync } from "node:zlib";

const [input, output] = process.argv.slice(2);
const packed = gzipSync(readFileSync(input), {
  level: 9, memLevel: 9, windowBits: 15, strategy: constants.Z_DEFAULT_STRATEGY,
});
writeFileSync(output, packed.toString("base64"));
