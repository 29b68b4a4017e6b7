// Runs the browser tests for ctest. When something they need is missing
// (outside CI, where that is a failure), it says what and exits with 77,
// which ctest reports as skipped.
import { spawnSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { missing } from "./tests/support.mjs";

const SKIPPED = 77;
const reason = missing();
if (reason !== null) {
  console.log(`skipped: ${reason}`);
  process.exit(SKIPPED);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const run = spawnSync(process.execPath, ["--test", "tests/"], { cwd: here, stdio: "inherit" });
process.exit(run.status ?? 1);
