// Strokes: what a hand does to the map with a brush tool. A stroke changes
// each cell at most once and is one undo step; a stroke that changes
// nothing is none. Leaving the map stops the painting until the pointer
// returns, and then it goes on from where it returns.
import { CELLS, PAINT, ROWS } from "./library.js";
import { lineCells } from "./lines.js";

// How each kind of brush paints a cell: (library, paint) => (column, row,
// start) paints one cell; `seesStart`: it looks at the map as the stroke
// found it (library.strokeBegin).
const PAINTERS = {
  set: { cell: (library, { level, reduce }) => (column, row) => library.paint(column, row, PAINT.set, level, reduce) },
  raise: { cell: (library, { reduce }) => (column, row) => library.paint(column, row, PAINT.raise, 0, reduce) },
  lower: { cell: (library, { reduce }) => (column, row) => library.paint(column, row, PAINT.lower, 0, reduce) },
  smooth: { cell: (library) => (column, row) => library.smooth(column, row), seesStart: true },
  flatten: { cell: (library) => (column, row, start) => library.flatten(column, row, start), seesStart: true },
};

// A stroke is made by the document (doc.stroke), which is told as it
// goes: `hooks` { painted(), finished(step), cancelled() }.
export class Stroke {
  // `brush` is { size, shape, mirror }: the library says which cells it
  // covers, with their mirror images; `paint` is { kind, level, reduce }.
  constructor(library, brush, paint, hooks) {
    const painter = PAINTERS[paint.kind];
    if (painter.seesStart) {
      library.strokeBegin();
    }
    this.library = library;
    this.paintCell = painter.cell(library, paint);
    this.brush = brush;
    this.hooks = hooks;
    this.oldHeights = new Map();  // cellIndex -> height before the stroke
    this.last = null;             // the last cell painted, null off the map
    this.start = null;            // the cell where the stroke began
    this.ended = false;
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
    if (this.ended) {
      return;
    }
    this.start ??= cell;
    for (const passed of this.last ? lineCells(this.last, cell) : [cell]) {
      this.paintAround(passed);
    }
    this.last = cell;
    this.hooks.painted();
  }

  // The pointer left the map.
  lift() {
    this.last = null;
  }

  // The stroke is done: its step is recorded (none when it changed
  // nothing).
  finish() {
    if (!this.ended) {
      this.ended = true;
      this.hooks.finished(this.step());
    }
  }

  // Puts every cell back as it was before the stroke.
  cancel() {
    if (this.ended) {
      return;
    }
    this.ended = true;
    for (const [index, height] of this.oldHeights) {
      this.library.setHeight(Math.floor(index / ROWS), index % ROWS, height);
    }
    this.oldHeights.clear();
    this.hooks.cancelled();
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
