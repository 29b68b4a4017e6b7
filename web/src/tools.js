// The tools, in the order of the Tool buttons, each with its key: the
// buttons, the shortcuts dialog and the keys all come from this table.
//
// start(context, cell) acts where the main button goes down. A brush tool
// returns its Stroke, which follows the pointer (paintTo, lift) until the
// button comes up and is then one undo step; a one-click tool acts at once
// and returns null. `outline` is what the map shows under the pointer: the
// brush ("brush") or the one cell acted on ("cell"). The context holds the
// library and the settings as they are when the tool starts: { level,
// brush: { size, shape, mirror }, reduce }, with fill(cell) and pick(cell)
// for the one-click tools and select(cell) for Select, whose drag marks a
// rectangle of cells.
import { PAINT } from "./library.js";
import { Stroke } from "./strokes.js";

// A tool that paints each cell of a stroke once with `painter(library,
// settings)`'s (column, row, start); `seesStart`: it looks at the map as
// the stroke found it (library.strokeBegin).
function brushTool(id, name, key, painter, seesStart = false) {
  return {
    id, name, key, outline: "brush",
    start({ library, settings }, cell) {
      if (seesStart) {
        library.strokeBegin();
      }
      const stroke = new Stroke(library, painter(library, settings), settings.brush);
      stroke.paintTo(cell);
      return stroke;
    },
  };
}

const paintWith = (kind) => (library, { level, reduce }) => (column, row) =>
  library.paint(column, row, kind, level, reduce);

export const TOOLS = [
  brushTool("set", "Set", "b", paintWith(PAINT.set)),
  brushTool("raise", "Raise", "r", paintWith(PAINT.raise)),
  brushTool("lower", "Lower", "l", paintWith(PAINT.lower)),
  brushTool("smooth", "Smooth", "s", (library) => (column, row) => library.smooth(column, row), true),
  brushTool("flatten", "Flatten", "f", (library) => (column, row, start) => library.flatten(column, row, start), true),
  {
    id: "fill", name: "Fill", key: "g", outline: "cell",
    start(context, cell) {
      context.fill(cell);
      return null;
    },
  },
  {
    id: "pick", name: "Pick", key: "i", outline: "cell",
    start(context, cell) {
      context.pick(cell);
      return null;
    },
  },
  {
    id: "select", name: "Select", key: "m", outline: "cell",
    start: (context, cell) => context.select(cell),
  },
];

export const toolById = (id) => TOOLS.find((tool) => tool.id === id);

// The tool whose key this is (a letter, without Ctrl, Alt or Cmd), or null.
export function toolOfKey(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) {
    return null;
  }
  return TOOLS.find((tool) => tool.key === event.key.toLowerCase()) ?? null;
}

// The Tool buttons: radio buttons labelled with the tools' names, valued
// by their place in the table, the first checked.
export function toolButtons(fieldset) {
  const legend = fieldset.querySelector("legend");
  fieldset.replaceChildren(legend, ...TOOLS.map((tool, index) => {
    const label = document.createElement("label");
    const radio = document.createElement("input");
    radio.type = "radio";
    radio.name = "tool";
    radio.value = String(index);
    radio.checked = index === 0;
    radio.disabled = true;
    label.append(radio, ` ${tool.name}`);
    return label;
  }));
}
