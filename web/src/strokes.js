// Strokes: what a hand does to the map with a brush tool. A stroke changes
// each cell at most once and is one undo step; a stroke that changes
// nothing is none. Leaving the map stops the painting until the pointer
// returns, and then it goes on from where it returns.
import { CELLS, ROWS } from "./library.js";
import { lineCells } from "./lines.js";

export class Stroke {
  // `paintCell(column, row, start)` paints one cell (`start`: the cell the
  // stroke began at); `brush` is { size, shape, mirror }: the library says
  // which cells it covers, with their mirror images.
  constructor(library, paintCell, brush) {
    this.library = library;
    this.paintCell = paintCell;
    this.brush = brush;
    this.oldHeights = new Map();  // cellIndex -> height before the stroke
    this.last = null;             // the last cell painted, null off the map
    this.start = null;            // the cell where the stroke began
  }

  // Paints the brush around a cell and the images of its cells, skipping
  // the cells already painted.
  paintAround([column, row]) {
    const { size, shape, mirror } = this.brush;
    for (const index of this.library.brushCells(shape, size, mirror, column, row)) {
      if (this.oldHeights.has(index)) {
        continue;
      }
      const c = Math.floor(index / ROWS);
      const r = index % ROWS;
      this.oldHeights.set(index, this.library.heightAt(c, r));
      this.paintCell(c, r, this.start);
    }
  }

  // Paints at `cell`, and along the line from the last cell painted.
  paintTo(cell) {
    this.start ??= cell;
    for (const passed of this.last ? lineCells(this.last, cell) : [cell]) {
      this.paintAround(passed);
    }
    this.last = cell;
  }

  // The pointer left the map.
  lift() {
    this.last = null;
  }

  // Puts every cell back as it was before the stroke.
  cancel() {
    for (const [index, height] of this.oldHeights) {
      this.library.setHeight(Math.floor(index / ROWS), index % ROWS, height);
    }
    this.oldHeights.clear();
  }

  // The undo step of the stroke, or null when it changed nothing.
  step() {
    const cells = [];
    const before = [];
    const after = [];
    for (const [index, height] of this.oldHeights) {
      const now = this.library.heightAt(Math.floor(index / ROWS), index % ROWS);
      if (now !== height) {
        cells.push(index);
        before.push(height);
        after.push(now);
      }
    }
    return cells.length === 0 ? null : { cells: Int32Array.from(cells), before: Uint8Array.from(before),
      after: Uint8Array.from(after) };
  }
}

// The step of a change to the whole map (a Fill, an import): the cells
// whose heights differ between two heights() of it, or null for none.
export function stepBetween(before, after) {
  const cells = [];
  for (let index = 0; index < CELLS; ++index) {
    if (before[index] !== after[index]) {
      cells.push(index);
    }
  }
  return cells.length === 0 ? null : { cells: Int32Array.from(cells), before: Uint8Array.from(cells, (i) => before[i]),
    after: Uint8Array.from(cells, (i) => after[i]) };
}
