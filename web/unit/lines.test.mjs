// The cells a pointer passes between two events, against the rule stated
// here: for each step along the longer axis, the cell nearest the line,
// halves towards the higher column or row.
import assert from "node:assert/strict";
import { test } from "node:test";

import { lineCells } from "../src/lines.js";

function expected([c0, r0], [c1, r1]) {
  const steps = Math.max(Math.abs(c1 - c0), Math.abs(r1 - r0));
  return Array.from({ length: steps + 1 }, (_, i) => {
    const t = steps === 0 ? 0 : i / steps;
    return [c0 + Math.floor((c1 - c0) * t + 0.5), r0 + Math.floor((r1 - r0) * t + 0.5)];
  });
}

test("lines in every direction, steep and shallow, with halves", () => {
  const cases = [
    [[5, 5], [5, 5]], [[0, 0], [10, 0]], [[10, 0], [0, 0]], [[0, 0], [0, 7]], [[3, 9], [3, 1]],
    [[0, 0], [7, 7]], [[7, 0], [0, 7]], [[0, 0], [4, 1]], [[0, 0], [1, 4]], [[0, 0], [2, 1]],
    [[2, 1], [0, 0]], [[100, 2], [90, 60]], [[70, 40], [20, 41]], [[5, 5], [60, 30]], [[127, 63], [0, 0]],
  ];
  for (const [from, to] of cases) {
    const cells = lineCells(from, to);
    assert.deepEqual(cells, expected(from, to), `${from} to ${to}`);
    assert.deepEqual(cells[0], from);
    assert.deepEqual(cells.at(-1), to);
    for (let i = 1; i < cells.length; ++i) {
      const step = Math.max(Math.abs(cells[i][0] - cells[i - 1][0]), Math.abs(cells[i][1] - cells[i - 1][1]));
      assert.equal(step, 1, `${from} to ${to}: no gap at ${cells[i]}`);
    }
  }
  // A half goes up: from 0 to 1 in two steps, the middle cell is 1.
  assert.deepEqual(lineCells([0, 0], [2, 1]), [[0, 0], [1, 1], [2, 1]]);
});
