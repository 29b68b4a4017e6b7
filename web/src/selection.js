// The selection and the floating block: rectangles of cells, { column,
// row, columns, rows }. The Select tool drags a selection; Ctrl+C, Ctrl+X
// and Delete act on it; Ctrl+V lifts the copy up as a floating block, drawn
// over the map until it is placed (one step) or cancelled; the flips, the
// half turn, Raise by one and Lower by one act on the floating block, or
// else on the selection, or else on the whole map. The library holds the
// copied levels and the floating block, and every rule of what happens to
// the cells; the document makes every change of the map.
import { COLUMNS, MIRRORS, PAINT, ROWS } from "./library.js";
import { measure } from "./timing.js";

export const wholeMap = () => ({ column: 0, row: 0, columns: COLUMNS, rows: ROWS });

// The part of a rectangle on the map, or null when none of it is.
export function onMap({ column, row, columns, rows }) {
  const left = Math.max(column, 0);
  const top = Math.max(row, 0);
  const right = Math.min(column + columns, COLUMNS);
  const bottom = Math.min(row + rows, ROWS);
  return left < right && top < bottom ? { column: left, row: top, columns: right - left, rows: bottom - top } : null;
}

export const contains = ({ column, row, columns, rows }, [c, r]) =>
  c >= column && c < column + columns && r >= row && r < row + rows;

// The rectangle from one cell to another, both in it. `square`: as many
// rows as columns, the larger of the two, from `from` towards `to`, as far
// as the map goes.
export function rectBetween([fromColumn, fromRow], [toColumn, toRow], square = false) {
  let columns = toColumn - fromColumn;
  let rows = toRow - fromRow;
  if (square) {
    const room = Math.min(columns < 0 ? fromColumn : COLUMNS - 1 - fromColumn, rows < 0 ? fromRow : ROWS - 1 - fromRow);
    const side = Math.min(Math.max(Math.abs(columns), Math.abs(rows)), room);
    columns = Math.sign(columns || 1) * side;
    rows = Math.sign(rows || 1) * side;
  }
  return {
    column: Math.min(fromColumn, fromColumn + columns), row: Math.min(fromRow, fromRow + rows),
    columns: Math.abs(columns) + 1, rows: Math.abs(rows) + 1,
  };
}

// A floating block moved by (columns, rows): it may hang over the map's
// edges, but one of its cells at least stays on the map.
export function moved(block, columns, rows) {
  return {
    ...block,
    column: Math.min(COLUMNS - 1, Math.max(1 - block.columns, block.column + columns)),
    row: Math.min(ROWS - 1, Math.max(1 - block.rows, block.row + rows)),
  };
}

// Drags that the router runs as it runs a stroke, but which change no cell
// (`quiet`): the Select tool's rectangle (Shift: square), and the floating
// block moved by the pointer.
export class SelectDrag {
  constructor(ui, from) {
    this.ui = ui;
    this.from = from;
    this.before = ui.selection;
    ui.select(rectBetween(from, from));
  }

  paintTo(cell, square = false) {
    this.ui.select(rectBetween(this.from, cell, square));
  }

  lift() {}

  finish() {}

  cancel() {
    this.ui.select(this.before);
  }
}

export class MoveDrag {
  constructor(ui, from) {
    this.ui = ui;
    this.from = from;
    this.origin = ui.floating;
  }

  paintTo([column, row]) {
    this.ui.float(moved(this.origin, column - this.from[0], row - this.from[1]));
  }

  lift() {}

  finish() {}

  cancel() {
    this.ui.float(this.origin);
  }
}

// The commands of the selection's keys and buttons, each an action of its
// own (actions.js), refused while another runs: "edit" where it may change
// the map, "select" where it changes only the selection or the floating
// block. `clipboard`: the
// library's copy and floating block ({ copy, floatCopy, turnFloating,
// raiseFloating }); `actions`: the queue; `topLeft()`: the top left cell
// in view; `drawn()`: draws the map at once. Each returns whether it ran.
export function selectionCommands({ doc, clipboard, ui, actions, topLeft, drawn }) {
  const reduce = () => ui.reduce();
  // Under a mirror every edit acts on the images too (the library's rule).
  const mirror = () => ui.brush().mirror;
  // A change of the map's cells (the document's), drawn at once.
  function change(act) {
    const start = performance.now();
    act();
    drawn();
    // For the benchmark (web/bench): a change of a block, to the drawn map.
    measure("zrdedit-block", start);
  }
  const target = () => ui.selection ?? wholeMap();
  // `work` as an action of `kind`, at once when no other action runs and
  // a map is open: whether it ran.
  const command = (kind, work) => (...args) => doc.open && actions.now(kind, () => work(...args));
  // A change of the floating block (the library's, not the map's).
  function floatingChange(act) {
    const start = performance.now();
    act();
    ui.announce("selection");
    measure("zrdedit-block", start);
  }

  const commands = {
    selectAll: command("select", () => ui.select(wholeMap())),
    // Escape: the floating block is cancelled, or else the selection dropped.
    escape: command("select", () => {
      if (ui.floating) {
        ui.float(null);
      } else {
        ui.select(null);
      }
    }),
    copy: command("select", () => {
      if (ui.selection) {
        clipboard.copy(ui.selection, reduce());
      }
    }),
    // Copies, then sets the cells to level 0 of the view.
    cut: command("edit", () => {
      if (ui.selection && clipboard.copy(ui.selection, reduce())) {
        change(() => doc.paintCells(ui.selection, PAINT.set, 0, reduce(), mirror()));
      }
    }),
    // Delete: the selected cells as Set paints them with Height.
    setToHeight: command("edit", () => {
      if (ui.selection) {
        change(() => doc.paintCells(ui.selection, PAINT.set, ui.level, reduce(), mirror()));
      }
    }),
    // The copy floats at the selection, or at the top left cell in view. A
    // block floating already is placed first.
    paste: command("edit", () => {
      commands.settle();
      const size = clipboard.floatCopy();
      if (size) {
        const [column, row] = ui.selection ? [ui.selection.column, ui.selection.row] : topLeft();
        ui.float({ column, row, ...size });
      }
    }),
    // The floating block's levels go into the map, as one step; it becomes
    // the selection (its part on the map).
    place: command("edit", () => commands.settle()),
    // The same within an action that writes the map (a save, so that what
    // is saved is what is shown).
    settle() {
      const block = ui.floating;
      if (!block || !doc.open) {
        return;
      }
      ui.floating = null;
      ui.selection = onMap(block);
      change(() => doc.placeFloating(block, reduce(), mirror()));
      ui.announce("selection");
    },
    moveFloating: command("select", (columns, rows) => {
      if (ui.floating) {
        ui.float(moved(ui.floating, columns, rows));
      }
    }),
    // A flip or the half turn (TURNS) of the floating block, the selection
    // or the whole map.
    turn: command("edit", (turn) => {
      if (ui.floating) {
        floatingChange(() => clipboard.turnFloating(turn));
      } else {
        change(() => doc.turnCells(target(), turn, reduce(), mirror()));
      }
    }),
    // Raise by one (1) or Lower by one (-1), the floating block, the
    // selection or the whole map.
    raise: command("edit", (by) => {
      if (ui.floating) {
        floatingChange(() => clipboard.raiseFloating(by));
      } else {
        change(() => doc.paintCells(target(), by > 0 ? PAINT.raise : PAINT.lower, 0, reduce(), mirror()));
      }
    }),
    // The part a mirror copies from, copied onto its images: one step.
    makeSymmetric: command("edit", () => {
      if (mirror() !== MIRRORS.none) {
        change(() => doc.makeSymmetric(mirror()));
      }
    }),
  };
  return commands;
}
