// What the page shows of the map: the picture, the brush outline or cell
// cursor over it, the readout of the cell pointed at, the status, the
// unsaved mark, and the messages.
import { COLUMNS, ROWS } from "./library.js";
import { measure } from "./timing.js";

const $ = (id) => document.getElementById(id);
const TITLE = "ZRDEDIT: terrain map editor";

// Sets an element's text only if it changes: the same text set again
// would still be laid out and painted anew.
function setText(element, text) {
  if (element.textContent !== text) {
    element.textContent = text;
  }
}

export function createView(editor) {
  const canvas = $("map");
  const context = canvas.getContext("2d");
  let pending = false;
  let legendShows = "";  // what the legend was last drawn for

  // The colours of the sea and of the 32 heights in the current view.
  function legend() {
    const { library } = editor;
    const shows = `${library.seaLevel()} ${editor.reduce()} ${editor.terrain()}`;
    if (shows === legendShows) {
      return;
    }
    legendShows = shows;
    const entries = [[-1, "Sea"], ...Array.from({ length: 32 }, (_, height) => [height, String(height)])];
    $("legend").replaceChildren(...entries.map(([height, label]) => {
      const item = document.createElement("li");
      const swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = library.legendColor(height, editor.reduce(), editor.terrain());
      item.append(swatch, label);
      return item;
    }));
  }

  function outline() {
    const box = $("outline");
    const cell = editor.pointed ?? editor.keyboardCell();
    box.hidden = !editor.open || cell === null;
    if (box.hidden) {
      return;
    }
    const size = editor.brush();
    const half = (size - 1) / 2;
    const width = canvas.clientWidth / COLUMNS;
    const height = canvas.clientHeight / ROWS;
    box.style.left = `${(cell[0] - half) * width}px`;
    box.style.top = `${(cell[1] - half) * height}px`;
    box.style.width = `${size * width}px`;
    box.style.height = `${size * height}px`;
  }

  function readout() {
    const cell = editor.pointed ?? editor.keyboardCell();
    if (!editor.open || cell === null) {
      setText($("cell"), "");
      return;
    }
    const [column, row] = cell;
    const { library } = editor;
    const level = editor.reduce() ? `, level ${library.levelAt(column, row, true)}` : "";
    setText($("cell"), `Column ${column}, row ${row}: height ${library.heightAt(column, row)}${level}`);
  }

  function status() {
    const { library } = editor;
    const lines = [`Sea level ${library.seaLevel()}, drawn as gray ${library.seaLevelGray(editor.reduce())}`];
    if (editor.imported !== null) {
      lines.push(editor.imported);
    }
    setText($("status"), lines.join("\n"));
  }

  function unsavedMark() {
    const mark = editor.open && editor.history.dirty ? "• " : "";
    setText($("file-name"), editor.open ? `${mark}${editor.name}` : "");
    const title = editor.open ? `${mark}${editor.name} – ${TITLE}` : TITLE;
    if (document.title !== title) {
      document.title = title;
    }
  }

  function draw() {
    if (!editor.open) {
      return;
    }
    const start = performance.now();
    context.putImageData(editor.library.view(editor.reduce(), editor.terrain()), 0, 0);
    status();
    legend();
    if (document.activeElement !== $("sea-level")) {
      $("sea-level").value = String(editor.library.seaLevel());
      $("sea-level").setAttribute("aria-invalid", "false");
    }
    readout();
    outline();
    unsavedMark();
    editor.relief?.update();
    // For the benchmark (web/bench): how long a redraw takes.
    measure("zrdedit-draw", start);
  }

  return {
    draw,
    // Draws at the next frame, once however often it is asked.
    request() {
      if (!pending) {
        pending = true;
        requestAnimationFrame(() => {
          pending = false;
          draw();
        });
      }
    },
    // Only what follows the pointer or the cursor.
    pointer() {
      readout();
      outline();
      editor.relief?.mark();
    },
    showMap() {
      $("placeholder").hidden = editor.open;
      $("map-stack").hidden = !editor.open;
    },
  };
}

// An error (ZRDPATCH's line, where there is one) or a notice, where the
// eye is: above the map, with role alert. Empty text clears it.
export function showMessage(text, kind = "error") {
  const element = $("error");
  element.textContent = text;
  element.className = text === "" ? "" : kind;
  if (text !== "") {
    // Sticky once the page is scrolled past it; on a small screen whose
    // controls fill it, brought into sight.
    element.scrollIntoView({ block: "nearest" });
  }
}
