// The view's settings and the pointer's place, apart from the document:
// the tool, the brush and the mirror, the Height to paint with, the Reduce
// and View choices, the cell pointed at and the keyboard's cursor, the
// selection and the floating block. Views subscribe to its changes:
//   "view"       what the map is drawn as (Reduce, View, a tool's outline,
//                the mirror's axes)
//   "pointer"    the cell pointed at, or the keyboard's cursor, moved
//   "selection"  the selection or the floating block changed
import { COLUMNS, MIN_BRUSH, MIRRORS, ROWS, SHAPES } from "./library.js";
import { TOOLS } from "./tools.js";

const $ = (id) => document.getElementById(id);
const checked = (name) => document.querySelector(`input[name="${name}"]:checked`);

export function createUi() {
  const subscribers = new Set();
  const ui = {
    level: Number($("height").value),  // the last valid Height
    pointed: null,                     // the cell under the pointer
    cursor: [COLUMNS / 2, ROWS / 2],   // the keyboard's cell
    cursorShown: false,                // the keys moved it since the pointer last painted
    brushSize: MIN_BRUSH,              // the last valid Brush size
    selection: null,                   // { column, row, columns, rows }, or null
    floating: null,                    // the floating block's place and size, or null
    tool: () => TOOLS[Number(checked("tool").value)],
    brush: () => ({ size: ui.brushSize, shape: SHAPES[checked("brush-shape").value],
      mirror: MIRRORS[checked("mirror").value] }),
    reduce: () => $("reduce").checked,
    terrain: () => checked("view").value === "terrain",
    // What a tool sees when it starts.
    settings: () => ({ level: ui.level, brush: ui.brush(), reduce: ui.reduce() }),
    // The keyboard's cell while it is shown and the map has the focus.
    keyboardCell: () => (ui.cursorShown && document.activeElement === $("map") ? ui.cursor : null),
    subscribe(view) {
      subscribers.add(view);
    },
    announce(change) {
      for (const view of subscribers) {
        view(change);
      }
    },
    point(cell) {
      ui.pointed = cell;
      ui.announce("pointer");
    },
    select(rect) {
      ui.selection = rect;
      ui.announce("selection");
    },
    float(block) {
      ui.floating = block;
      ui.announce("selection");
    },
  };
  return ui;
}
