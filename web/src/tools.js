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

// What each tool's options bar shows: Height, the brush (size and shape)
// and Mirror.
const BRUSH_OPTIONS = ["mirror", "brush"];

// A tool that paints each cell of a stroke once, as strokes.js's `kind`.
function brushTool(id, name, key, kind, icon, options = BRUSH_OPTIONS) {
  return {
    id, name, key, icon, options, outline: "brush",
    start({ doc, settings: { level, reduce, brush } }, cell) {
      const stroke = doc.stroke(brush, { kind, level, reduce });
      stroke.paintTo(cell);
      return stroke;
    },
  };
}

export const TOOLS = [
  // The icons are paths on a grid of 24 by 24, drawn as lines.
  brushTool("set", "Set", "b", "set", "M4 20l4-1L19 8l-3-3L5 16zM14 7l3 3", ["height", ...BRUSH_OPTIONS]),
  brushTool("raise", "Raise", "r", "raise", "M12 20V5M6 11l6-6 6 6M4 21h16"),
  brushTool("lower", "Lower", "l", "lower", "M12 4v15M6 13l6 6 6-6M4 3h16"),
  brushTool("smooth", "Smooth", "s", "smooth", "M3 15c3-6 6-6 9 0s6 6 9 0"),
  brushTool("flatten", "Flatten", "f", "flatten", "M3 12h18M3 17h18M8 7l4-3 4 3"),
  {
    // One step for the whole region (and its images), drawn at once.
    id: "fill", name: "Fill", key: "g", outline: "cell", options: ["height", "mirror"],
    icon: "M5 11l6-6 8 8-6 6zM19 15c1 2 2 3 2 4a2 2 0 0 1-4 0c0-1 1-2 2-4",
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
    id: "pick", name: "Pick", key: "i", outline: "cell", options: [],
    icon: "M4 20l2-5 8-8 3 3-8 8zM14 7l2-2a2 2 0 0 1 3 3l-2 2",
    start({ doc, settings: { reduce }, setLevel }, [column, row]) {
      setLevel(doc.levelAt(column, row, reduce));
      return null;
    },
  },
  {
    // A drag marks a rectangle (Shift: a square).
    id: "select", name: "Select", key: "m", outline: "cell", options: [],
    icon: "M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4M11 4h2M11 20h2M4 11v2M20 11v2",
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

// A tool's tooltip: its name and its key.
export const toolTip = (tool) => `${tool.name} (${tool.key.toUpperCase()})`;

// The Tool buttons: radio buttons valued by their place in the table, the
// first checked, each drawn as its icon (inline: the page fetches
// nothing) with the tool's name as its label and its name and key as its
// tooltip.
export function toolButtons(fieldset) {
  const legend = fieldset.querySelector("legend");
  const svg = "http://www.w3.org/2000/svg";
  fieldset.replaceChildren(legend, ...TOOLS.map((tool, index) => {
    const label = document.createElement("label");
    label.className = "tool-button";
    label.title = toolTip(tool);
    const radio = document.createElement("input");
    radio.type = "radio";
    radio.name = "tool";
    radio.value = String(index);
    radio.checked = index === 0;
    radio.disabled = true;
    const icon = document.createElementNS(svg, "svg");
    icon.setAttribute("viewBox", "0 0 24 24");
    icon.setAttribute("aria-hidden", "true");
    const path = document.createElementNS(svg, "path");
    path.setAttribute("d", tool.icon);
    icon.append(path);
    const name = document.createElement("span");
    name.className = "visually-hidden";
    name.textContent = tool.name;
    label.append(radio, icon, name);
    return label;
  }));
}
