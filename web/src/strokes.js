// Strokes: what a hand does to the map with the pointer or the keyboard.
// One pointer paints; a second touch cancels the stroke (a pinch paints
// nothing); leaving the map stops the painting until the pointer returns.
// A stroke changes each cell at most once and is one undo step; a stroke
// that changes nothing is none.
import { CELLS, COLUMNS, ROWS, cellIndex } from "./library.js";

// The tools, as the Tool radio group numbers them. Set, Raise and Lower
// paint each cell by PaintedHeight; Smooth and Flatten by the map as the
// stroke found it; Fill and Pick act on one click.
export const TOOLS = { set: 0, raise: 1, lower: 2, smooth: 3, flatten: 4, fill: 5, pick: 6 };

// The cells from `from` to `to`, both included: one for each step along
// the longer axis, on the other axis the cell nearest the straight line,
// halves rounded up (towards the higher column or row).
export function lineCells([fromColumn, fromRow], [toColumn, toRow]) {
  const columns = toColumn - fromColumn;
  const rows = toRow - fromRow;
  const steps = Math.max(Math.abs(columns), Math.abs(rows));
  const cells = [];
  // floor(d * step / steps + 1/2), in whole numbers so that no half is lost
  // to rounding.
  const nearest = (d, step) => Math.floor((2 * d * step + steps) / (2 * steps));
  for (let step = 0; step <= steps; ++step) {
    cells.push(steps === 0 ? [fromColumn, fromRow] : [fromColumn + nearest(columns, step), fromRow + nearest(rows, step)]);
  }
  return cells;
}

export class Stroke {
  constructor(editor) {
    this.editor = editor;
    this.oldHeights = new Map();  // cellIndex -> height before the stroke
    this.last = null;             // the last cell painted, null off the map
    this.start = null;            // the cell where the stroke began
    this.tool = editor.tool();
    this.level = editor.level;
    this.size = editor.brush();
    this.reduce = editor.reduce();
    if (this.tool === TOOLS.smooth || this.tool === TOOLS.flatten) {
      editor.library.strokeBegin();
    }
  }

  paintCell(column, row) {
    const { library } = this.editor;
    if (this.tool === TOOLS.smooth) {
      library.smooth(column, row);
    } else if (this.tool === TOOLS.flatten) {
      library.flatten(column, row, this.start);
    } else {
      library.paint(column, row, this.tool, this.level, this.reduce);
    }
  }

  // Paints the brush around a cell, skipping the cells already painted.
  paintAround([column, row]) {
    const { library } = this.editor;
    const half = (this.size - 1) / 2;
    for (let c = column - half; c <= column + half; ++c) {
      for (let r = row - half; r <= row + half; ++r) {
        const index = cellIndex(c, r);
        if (c < 0 || c >= COLUMNS || r < 0 || r >= ROWS || this.oldHeights.has(index)) {
          continue;
        }
        this.oldHeights.set(index, library.heightAt(c, r));
        this.paintCell(c, r);
      }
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

  // The pointer left the map: nothing is painted until it comes back, and
  // then from where it comes back.
  lift() {
    this.last = null;
  }

  // Puts every cell back as it was before the stroke.
  cancel() {
    for (const [index, height] of this.oldHeights) {
      this.editor.library.setHeight(Math.floor(index / ROWS), index % ROWS, height);
    }
    this.oldHeights.clear();
  }

  // The undo step of the stroke, or null when it changed nothing.
  step() {
    const cells = [];
    const before = [];
    const after = [];
    for (const [index, height] of this.oldHeights) {
      const now = this.editor.library.heightAt(Math.floor(index / ROWS), index % ROWS);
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

// The cell under a pointer event, or null off the map.
export function cellAt(canvas, event) {
  const box = canvas.getBoundingClientRect();
  const column = Math.floor((event.clientX - box.left) / box.width * COLUMNS);
  const row = Math.floor((event.clientY - box.top) / box.height * ROWS);
  return column < 0 || column >= COLUMNS || row < 0 || row >= ROWS ? null : [column, row];
}

// Wires the pointer to the map: `editor.commit(stroke)` ends a stroke,
// `editor.changed()` redraws, `editor.point(cell)` shows the cell pointed
// at (null for none).
export function attachPointer(editor, canvas) {
  const down = new Set();  // the pointers on the map now
  let stroke = null;
  let strokePointer = null;

  canvas.addEventListener("pointerdown", (event) => {
    down.add(event.pointerId);
    if (down.size > 1) {
      // A second finger (or pen, or mouse): the stroke is not meant.
      if (stroke) {
        stroke.cancel();
        editor.actions.end("stroke", strokePointer);
        stroke = null;
        strokePointer = null;
        editor.changed();
      }
      return;
    }
    if (!editor.open || event.button !== 0 || editor.actions.busy) {
      return;  // only the main button paints, and only when nothing else runs
    }
    const cell = cellAt(canvas, event);
    if (!cell) {
      return;
    }
    // The pointer paints now: the keyboard's cursor hides until the keys
    // move it again.
    editor.hideCursor();
    const tool = editor.tool();
    if (event.altKey || tool === TOOLS.pick) {
      editor.pick(cell);
      return;
    }
    if (tool === TOOLS.fill) {
      editor.fill(cell);
      return;
    }
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch {
      // The pointer is already gone (lifted as it came down): nothing to hold.
    }
    editor.actions.begin("stroke", event.pointerId);
    stroke = new Stroke(editor);
    strokePointer = event.pointerId;
    stroke.paintTo(cell);
    editor.point(cell);
    editor.changed();
  });

  canvas.addEventListener("pointermove", (event) => {
    const cell = cellAt(canvas, event);
    const painting = stroke !== null && event.pointerId === strokePointer;
    if (painting) {
      if (cell) {
        stroke.paintTo(cell);
        editor.changed();
      } else {
        stroke.lift();
      }
    }
    // A finger shows where it is only while it paints.
    if (editor.open && (event.pointerType !== "touch" || painting)) {
      editor.point(cell);
    }
  });

  const release = (event, keep) => {
    down.delete(event.pointerId);
    if (event.pointerId !== strokePointer) {
      return;
    }
    const ended = stroke;
    stroke = null;
    strokePointer = null;
    if (!ended) {
      return;
    }
    editor.actions.end("stroke", event.pointerId);
    if (keep) {
      editor.commit(ended);
    } else {
      ended.cancel();
      editor.changed();
    }
    if (event.pointerType === "touch") {
      editor.point(null);
    }
  };
  canvas.addEventListener("pointerup", (event) => release(event, true));
  // The browser took the pointer over: the stroke is not finished.
  canvas.addEventListener("pointercancel", (event) => release(event, false));
  canvas.addEventListener("pointerleave", (event) => {
    if (event.pointerId !== strokePointer) {
      editor.point(null);
    }
  });
}
