// The tools, in the order of the Tool buttons, each with its key: the
// buttons, the shortcuts dialog and the keys all come from this table, and
// a new tool is one entry in it.
//
// start(context, cell) acts where the main button goes down. A brush tool
// returns its stroke (the document's), which follows the pointer (paintTo,
// lift) until the button comes up (finish) and is then one undo step; a
// one-click tool acts at once and returns null; Select returns the drag
// that marks a rectangle. `outline` is what the map shows under the
// pointer: the brush ("brush") or the one cell acted on ("cell"). The
// context holds the document (the tools' only way to the map), the
// settings as they are when the tool starts ({ level, brush: { size,
// shape, mirror }, reduce }), the view's settings (ui), setLevel(level)
// (Height) and drawn() (draws the map at once).
import { SelectDrag } from "./selection.js";
import { measure } from "./timing.js";

// A tool that paints each cell of a stroke once, as strokes.js's `kind`.
function brushTool(id, name, key, kind) {
  return {
    id, name, key, outline: "brush",
    start({ doc, settings: { level, reduce, brush } }, cell) {
      const stroke = doc.stroke(brush, { kind, level, reduce });
      stroke.paintTo(cell);
      return stroke;
    },
  };
}

export const TOOLS = [
  brushTool("set", "Set", "b", "set"),
  brushTool("raise", "Raise", "r", "raise"),
  brushTool("lower", "Lower", "l", "lower"),
  brushTool("smooth", "Smooth", "s", "smooth"),
  brushTool("flatten", "Flatten", "f", "flatten"),
  {
    // One step for the whole region (and its images), drawn at once.
    id: "fill", name: "Fill", key: "g", outline: "cell",
    start({ doc, settings: { level, reduce, brush }, drawn }, cell) {
      const start = performance.now();
      doc.fill(cell, level, reduce, brush.mirror);
      drawn();
      // For the benchmark (web/bench): a fill from the click to the drawn map.
      measure("zrdedit-fill", start);
      return null;
    },
  },
  {
    // Height takes the level the cell shows; the map does not change.
    id: "pick", name: "Pick", key: "i", outline: "cell",
    start({ doc, settings: { reduce }, setLevel }, [column, row]) {
      setLevel(doc.levelAt(column, row, reduce));
      return null;
    },
  },
  {
    // A drag marks a rectangle (Shift: a square).
    id: "select", name: "Select", key: "m", outline: "cell",
    start: ({ ui }, cell) => new SelectDrag(ui, cell),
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
