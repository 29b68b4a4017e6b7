// The rules of the heights, stated on their own for the tests to hold the
// page and the library to: brushes, mirrors, lines, Smooth, Fill's
// regions, the reduced view's levels. Each works on a map's heights as
// heights[column][row], read from its bytes.
import assert from "node:assert/strict";

import { flatMap, heightAt } from "./support.mjs";

export const grid = (map) =>
  Array.from({ length: 128 }, (_, c) => Array.from({ length: 64 }, (_, r) => heightAt(map, c, r)));
export const copyGrid = (heights) => heights.map((column) => [...column]);
export const onMap = (c, r) => c >= 0 && c < 128 && r >= 0 && r < 64;

// A brush of size 2r + 1 around its centre: the square, or the cells with
// dx² + dy² ≤ r(r + 1).
export function inBrush(shape, size, dx, dy) {
  const r = (size - 1) / 2;
  return Math.abs(dx) <= r && Math.abs(dy) <= r && (shape === "square" || dx * dx + dy * dy <= r * (r + 1));
}

// A cell and its images: column c ↔ 127 − c, row r ↔ 63 − r.
export function images(mirror, c, r) {
  return {
    None: [[c, r]],
    "Left and right": [[c, r], [127 - c, r]],
    "Top and bottom": [[c, r], [c, 63 - r]],
    "All four quarters": [[c, r], [127 - c, r], [c, 63 - r], [127 - c, 63 - r]],
    "Around the centre": [[c, r], [127 - c, 63 - r]],
  }[mirror];
}

// How many cells differ from one of their images under `mirror`.
export function differing(map, mirror) {
  const heights = grid(map);
  let count = 0;
  for (let c = 0; c < 128; ++c) {
    for (let r = 0; r < 64; ++r) {
      count += images(mirror, c, r).some(([ic, ir]) => heights[ic][ir] !== heights[c][r]) ? 1 : 0;
    }
  }
  return count;
}

// The cells from one to another: a cell per step of the longer axis, the
// other axis's nearest, halves up.
export function line([c0, r0], [c1, r1]) {
  const steps = Math.max(Math.abs(c1 - c0), Math.abs(r1 - r0));
  return Array.from({ length: steps + 1 }, (_, i) => {
    const t = steps === 0 ? 0 : i / steps;
    return [c0 + Math.floor((c1 - c0) * t + 0.5), r0 + Math.floor((r1 - r0) * t + 0.5)];
  });
}

// The cells a stroke along `path` touches: the brush round each cell of
// the lines between, and their images; each once.
export function strokeCells(path, { shape = "square", size = 1, mirror = "None" }) {
  const cells = new Map();
  const half = (size - 1) / 2;
  for (let i = 0; i < path.length; ++i) {
    for (const [column, row] of i === 0 ? [path[0]] : line(path[i - 1], path[i])) {
      for (let dx = -half; dx <= half; ++dx) {
        for (let dy = -half; dy <= half; ++dy) {
          if (inBrush(shape, size, dx, dy) && onMap(column + dx, row + dy)) {
            for (const [c, r] of images(mirror, column + dx, row + dy)) {
              cells.set(`${c},${r}`, [c, r]);
            }
          }
        }
      }
    }
  }
  return [...cells.values()];
}

export const smoothed = (heights, column, row) => {
  let sum = 0;
  let count = 0;
  for (let c = column - 1; c <= column + 1; ++c) {
    for (let r = row - 1; r <= row + 1; ++r) {
      if (onMap(c, r)) {
        sum += heights[c][r];
        ++count;
      }
    }
  }
  return Math.floor(sum / count + 0.5);
};

// The 4-connected region of a cell's height.
export function region(heights, [c0, r0]) {
  const cells = new Map([[`${c0},${r0}`, [c0, r0]]]);
  const todo = [[c0, r0]];
  while (todo.length > 0) {
    const [c, r] = todo.pop();
    for (const [nc, nr] of [[c + 1, r], [c - 1, r], [c, r + 1], [c, r - 1]]) {
      if (onMap(nc, nr) && !cells.has(`${nc},${nr}`) && heights[nc][nr] === heights[c0][r0]) {
        cells.set(`${nc},${nr}`, [nc, nr]);
        todo.push([nc, nr]);
      }
    }
  }
  return [...cells.values()];
}

// A height set to a level: in the reduced view level 0 keeps a cell under
// the sea and brings one above it down to the sea; level k is k above it.
export const levelled = (level, old, sea, reduce) => (!reduce ? level : level > 0 ? Math.min(31, level + sea) : Math.min(old, sea));
export const shownLevel = (height, sea, reduce) => (reduce ? Math.max(height - sea, 0) : height);

export function assertHeights(map, expected, what) {
  for (let c = 0; c < 128; ++c) {
    for (let r = 0; r < 64; ++r) {
      if (heightAt(map, c, r) !== expected[c][r]) {
        assert.fail(`${what}: cell ${c},${r} is ${heightAt(map, c, r)}, not ${expected[c][r]}`);
      }
    }
  }
}

// A map whose every cell differs from its neighbours and its mirrored
// places, with random top bits that must stay.
export function patterned(seaLevel) {
  const map = flatMap(0, seaLevel);
  for (let c = 0; c < 128; ++c) {
    for (let r = 0; r < 64; ++r) {
      map[128 * (c + 1) + 2 * r] = 0xe0 | ((c * 3 + r * 5 + c * r) % 32);
    }
  }
  return map;
}

// The heights after a tool ("set", "raise", "smooth", "flatten" along
// `path`, or "fill" at its first cell) with `level` where it takes one,
// under `mirror`, with a brush of `shape` and `size`.
export function afterTool(before, tool, { path, shape, size, mirror, level }) {
  const expected = copyGrid(before);
  if (tool === "fill") {
    for (const image of images(mirror, ...path[0])) {
      for (const [c, r] of region(before, image)) {
        expected[c][r] = level;
      }
    }
    return expected;
  }
  const act = {
    set: () => level,
    raise: (h) => Math.min(31, h + 1),
    smooth: (h, c, r) => smoothed(before, c, r),
    flatten: () => before[path[0][0]][path[0][1]],
  }[tool];
  for (const [c, r] of strokeCells(path, { shape, size, mirror })) {
    expected[c][r] = act(before[c][r], c, r);
  }
  return expected;
}
