// What the page shows of the map: the picture, the outline (the brush, one
// cell, or the keyboard's cursor) over it, the readout of the cell pointed
// at, the status, the legend, the unsaved mark, and the messages. It
// follows the document's changes and the view's settings (ui.js), and
// reaches into nothing else.
import { COLUMNS, MIRRORS, ROWS, SHAPES } from "./library.js";
import { measure } from "./timing.js";

const $ = (id) => document.getElementById(id);
const TITLE = "ZRDEDIT: terrain map editor";
const RESTING = 400;  // ms: the readout is announced once the pointer rests this long

// Sets an element's text only if it changes: the same text set again
// would still be laid out and painted anew.
function setText(element, text) {
  if (element.textContent !== text) {
    element.textContent = text;
  }
}

export function createView(doc, ui) {
  const { library } = doc;
  const canvas = $("map");
  const context = canvas.getContext("2d");
  let scheduled = false;
  let stale = false;       // a redraw is asked for and not yet made
  let legendShows = "";    // what the legend was last drawn for
  let resting = 0;         // the timer that announces the readout

  // The colours of the sea and of the heights in the current view: the
  // legend in the panel (each swatch with its number) and the picker of
  // the options bar (the swatches alone).
  function legend() {
    const shows = `${library.seaLevel()} ${ui.reduce()} ${ui.terrain()}`;
    if (shows === legendShows) {
      return;
    }
    legendShows = shows;
    const levels = [-1, ...Array.from({ length: library.maxHeight + 1 }, (_, height) => height)];
    const entry = (height, numbered) => {
      // A click on a swatch or its number (or Enter or Space on it) sets
      // Height to the level it shows.
      const button = document.createElement("button");
      button.type = "button";
      button.className = "legend-button";
      button.dataset.height = String(Math.max(height, 0));
      button.dataset.sea = String(height < 0);
      button.setAttribute("aria-label", height < 0 ? "Height: the sea's level" : `Height ${height}`);
      if (!numbered) {
        button.title = height < 0 ? "The sea's level" : `Height ${height}`;
      }
      const swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = library.legendColor(height, ui.reduce(), ui.terrain());
      button.append(swatch, ...(numbered ? [height < 0 ? "Sea" : String(height)] : []));
      // One stop for the Tab key: the arrows move along the swatches.
      button.tabIndex = height === -1 ? 0 : -1;
      return button;
    };
    $("legend").replaceChildren(...levels.map((height) => {
      const item = document.createElement("li");
      item.append(entry(height, true));
      return item;
    }));
    $("level-picker").replaceChildren(...levels.map((height) => entry(height, false)));
    currentLevel();
  }

  // The picker marks the level Height holds.
  function currentLevel() {
    for (const button of $("level-picker").children) {
      const current = button.dataset.sea === "false" && Number(button.dataset.height) === ui.level;
      button.classList.toggle("current", current);
      button.setAttribute("aria-pressed", String(current));
    }
  }

  // A rectangle of cells over the map, or hidden.
  function cover(box, rect) {
    box.hidden = !doc.open || rect === null;
    if (box.hidden) {
      return;
    }
    const width = canvas.clientWidth / COLUMNS;
    const height = canvas.clientHeight / ROWS;
    box.style.left = `${rect.column * width}px`;
    box.style.top = `${rect.row * height}px`;
    box.style.width = `${rect.columns * width}px`;
    box.style.height = `${rect.rows * height}px`;
  }

  // The selection, the floating block (and its size in the status bar)
  // and the mirror's axes.
  function marks() {
    cover($("selection"), ui.floating ? null : ui.selection);
    cover($("floating"), ui.floating);
    const marked = doc.open ? ui.floating ?? ui.selection : null;
    setText($("selection-size"), marked ? `${marked.columns} × ${marked.rows}` : "");
    const { mirror } = ui.brush();
    $("axis-columns").hidden = !doc.open || (mirror !== MIRRORS.x && mirror !== MIRRORS.xy);
    $("axis-rows").hidden = !doc.open || (mirror !== MIRRORS.y && mirror !== MIRRORS.xy);
    $("axis-centre").hidden = !doc.open || mirror !== MIRRORS.c;
  }

  // The brush's square or circle (or one cell, for a tool that acts on
  // one) where it acts: at the cell and at each of its images under the
  // mirror, as a stroke paints them.
  function outline() {
    const boxes = [$("outline"), ...document.querySelectorAll(".outline-image")];
    const cell = ui.pointed ?? ui.keyboardCell();
    const images = doc.open && cell !== null ? library.mirrorImages(ui.brush().mirror, ...cell) : [];
    const brush = ui.tool().outline === "brush";
    const size = brush ? ui.brush().size : 1;
    const half = (size - 1) / 2;
    const width = canvas.clientWidth / COLUMNS;
    const height = canvas.clientHeight / ROWS;
    boxes.forEach((box, index) => {
      box.hidden = index >= images.length;
      if (box.hidden) {
        return;
      }
      const [column, row] = images[index];
      box.classList.toggle("round", brush && ui.brush().shape === SHAPES.round);
      box.style.left = `${(column - half) * width}px`;
      box.style.top = `${(row - half) * height}px`;
      box.style.width = `${size * width}px`;
      box.style.height = `${size * height}px`;
    });
  }

  // The readout follows the pointer at once; what a screen reader hears
  // (the same words, in a live region) waits until the pointer rests.
  function readout() {
    const cell = ui.pointed ?? ui.keyboardCell();
    let text = "";
    if (doc.open && cell !== null) {
      const [column, row] = cell;
      const level = ui.reduce() ? `, level ${library.levelAt(column, row, true)}` : "";
      text = `Column ${column}, row ${row}: height ${library.heightAt(column, row)}${level}`;
    }
    setText($("cell"), text);
    clearTimeout(resting);
    resting = setTimeout(() => setText($("cell-spoken"), text), RESTING);
  }

  function status() {
    const lines = [`Sea level ${library.seaLevel()}, drawn as gray ${library.seaLevelGray(ui.reduce())}`];
    if (doc.imported !== null) {
      lines.push(doc.imported);
    }
    setText($("status"), lines.join("\n"));
  }

  function unsavedMark() {
    const mark = doc.dirty ? "• " : "";
    setText($("file-name"), doc.open ? `${mark}${doc.name}` : "");
    const title = doc.open ? `${mark}${doc.name} – ${TITLE}` : TITLE;
    if (document.title !== title) {
      document.title = title;
    }
  }

  function draw() {
    stale = false;
    if (!doc.open) {
      return;
    }
    const start = performance.now();
    // A floating block is drawn as it would be placed.
    const block = ui.floating;
    const picture = block ? library.floatingView(block.column, block.row, ui.reduce(), ui.terrain(), ui.brush().mirror)
      : null;
    context.putImageData(picture ?? library.view(ui.reduce(), ui.terrain()), 0, 0);
    status();
    legend();
    readout();
    outline();
    marks();
    unsavedMark();
    // For the benchmark (web/bench): how long a redraw takes.
    measure("zrdedit-draw", start);
  }

  // Draws at the next frame, once however often it is asked.
  function request() {
    stale = true;
    if (!scheduled) {
      scheduled = true;
      requestAnimationFrame(() => {
        scheduled = false;
        if (stale) {
          draw();
        }
      });
    }
  }

  function pointer() {
    readout();
    outline();
    marks();
  }

  doc.subscribe((change) => {
    if (change === "opened") {
      $("placeholder").hidden = true;
      $("map-stack").hidden = false;
      draw();
    } else {
      request();
    }
  });
  ui.subscribe((change) => (change === "pointer" ? pointer() : draw()));
  return { draw, request, currentLevel };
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
