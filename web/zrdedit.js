// The map editor's page: it wires the controls to the library (compiled to
// WebAssembly, createZrdEdit) and moves bytes between the user's files,
// the library and the screen. Every rule of the map and picture formats is
// the library's; this holds none.

const zrd = await createZrdEdit();

const COLUMNS = 128;
const ROWS = 64;
const UNDO_STEPS = 200;
const TOOLS = { set: 0, raise: 1, lower: 2 };

const $ = (id) => document.getElementById(id);
const canvas = $("map");
const context = canvas.getContext("2d");
const controls = ["import-picture", "save-map", "save-picture", "reduce", "height"].map($)
  .concat([...document.querySelectorAll('input[name="tool"], input[name="brush"]')]);

const state = {
  open: false,
  name: "",
  dirty: false,
  undo: [],
  redo: [],
  imported: null,  // the "Changed N of 8192 heights." line while it holds
  stroke: null,    // { before, cells: Set, last: [column, row] }
};

// Calls `use(pointer, length)` with `bytes` copied into the module's memory.
function withBytes(bytes, use) {
  const pointer = zrd._malloc(Math.max(bytes.length, 1));
  if (pointer === 0) {
    zrd._zrd_no_memory();
    throw new Error(message());
  }
  zrd.HEAPU8.set(bytes, pointer);
  try {
    return use(pointer, bytes.length);
  } finally {
    zrd._free(pointer);
  }
}

function mapBytes() {
  const pointer = zrd._zrd_map_data();
  return zrd.HEAPU8.slice(pointer, pointer + zrd._zrd_map_size());
}

function message() {
  return zrd.UTF8ToString(zrd._zrd_message());
}

function reduce() {
  return $("reduce").checked ? 1 : 0;
}

function showError(text) {
  $("error").textContent = text;
}

// ---- Drawing

let drawPending = false;

function draw() {
  if (!state.open) {
    return;
  }
  const start = performance.now();
  const pointer = zrd._zrd_view(reduce());
  const pixels = new ImageData(new Uint8ClampedArray(zrd.HEAPU8.buffer, pointer, COLUMNS * ROWS * 4).slice(),
    COLUMNS, ROWS);
  context.putImageData(pixels, 0, 0);
  showStatus();
  // For the benchmark (web/bench): how long a redraw takes.
  performance.measure("zrdedit-draw", { start, end: performance.now() });
}

function requestDraw() {
  if (!drawPending) {
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      draw();
    });
  }
}

function showStatus() {
  const lines = [zrd.UTF8ToString(zrd._zrd_sea_level_line(reduce()))];
  if (state.imported !== null) {
    lines.push(state.imported);
  }
  $("status").textContent = lines.join("\n");
}

function showCell(column, row) {
  $("cell").textContent = column === null ? "" : `Column ${column}, row ${row}: height ${zrd._zrd_height_at(column, row)}`;
}

function enableControls() {
  for (const control of controls) {
    control.disabled = !state.open;
  }
  $("import-label").classList.toggle("disabled", !state.open);
  $("undo").disabled = state.undo.length === 0;
  $("redo").disabled = state.redo.length === 0;
}

// ---- Undo: each step is the map's bytes before it.

function pushStep(before) {
  state.undo.push(before);
  if (state.undo.length > UNDO_STEPS) {
    state.undo.shift();
  }
  state.redo = [];
  state.dirty = true;
  enableControls();
}

function restore(from, to) {
  if (from.length === 0) {
    return;
  }
  const now = mapBytes();
  const bytes = from.pop();
  withBytes(bytes, (pointer, length) => zrd._zrd_load(pointer, length));
  to.push(now);
  state.imported = null;
  state.dirty = true;
  showError("");
  enableControls();
  requestDraw();
}

const undo = () => restore(state.undo, state.redo);
const redo = () => restore(state.redo, state.undo);

// ---- Files

async function openMap(file) {
  if (!file) {
    return;
  }
  const start = performance.now();
  if (file.size > zrd._zrd_max_map_size()) {
    zrd._zrd_refuse_map();
    showError(message());
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (withBytes(bytes, (pointer, length) => zrd._zrd_load(pointer, length)) !== 0) {
    showError(message());
    return;
  }
  state.open = true;
  state.name = file.name;
  state.dirty = false;
  state.undo = [];
  state.redo = [];
  state.imported = null;
  $("file-name").textContent = file.name;
  showError("");
  enableControls();
  draw();
  performance.measure("zrdedit-open", { start, end: performance.now() });
}

async function importPicture(file) {
  if (!file || !state.open) {
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const before = mapBytes();
  const changed = withBytes(bytes, (pointer, length) => zrd._zrd_import(pointer, length, reduce()));
  if (changed < 0) {
    state.imported = null;
    showError(message());
    showStatus();
    return;
  }
  showError("");
  state.imported = message();
  if (changed > 0) {
    pushStep(before);
  }
  draw();
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function saveMap() {
  download(mapBytes(), state.name);
  state.dirty = false;
}

function savePicture() {
  const size = zrd._zrd_encode_bitmap(reduce());
  if (size === 0) {
    showError(message());
    return;
  }
  const pointer = zrd._zrd_bitmap_data();
  const dot = state.name.lastIndexOf(".");
  const base = dot > 0 ? state.name.slice(0, dot) : state.name;
  download(zrd.HEAPU8.slice(pointer, pointer + size), `${base}.bmp`);
}

// ---- Painting

function cellAt(event) {
  const box = canvas.getBoundingClientRect();
  const column = Math.floor((event.clientX - box.left) / box.width * COLUMNS);
  const row = Math.floor((event.clientY - box.top) / box.height * ROWS);
  if (column < 0 || column >= COLUMNS || row < 0 || row >= ROWS) {
    return null;
  }
  return [column, row];
}

function paintAround(column, row) {
  const size = Number(document.querySelector('input[name="brush"]:checked').value);
  const tool = Number(document.querySelector('input[name="tool"]:checked').value);
  const level = Math.min(31, Math.max(0, Math.round(Number($("height").value) || 0)));
  const half = (size - 1) / 2;
  for (let c = column - half; c <= column + half; ++c) {
    for (let r = row - half; r <= row + half; ++r) {
      const key = r * COLUMNS + c;
      if (c < 0 || c >= COLUMNS || r < 0 || r >= ROWS || state.stroke.cells.has(key)) {
        continue;  // one stroke changes a cell at most once
      }
      state.stroke.cells.add(key);
      zrd._zrd_paint(c, r, tool, level, reduce());
    }
  }
}

// Every cell on the line between two cells, so that a fast stroke leaves
// no gaps.
function paintLine(from, to) {
  let [column, row] = from;
  const [endColumn, endRow] = to;
  const stepColumn = Math.sign(endColumn - column);
  const stepRow = Math.sign(endRow - row);
  const width = Math.abs(endColumn - column);
  const height = -Math.abs(endRow - row);
  let error = width + height;
  for (;;) {
    paintAround(column, row);
    if (column === endColumn && row === endRow) {
      break;
    }
    const twice = 2 * error;
    if (twice >= height) {
      error += height;
      column += stepColumn;
    }
    if (twice <= width) {
      error += width;
      row += stepRow;
    }
  }
}

function startStroke(event) {
  if (!state.open || event.button > 0) {
    return;
  }
  const cell = cellAt(event);
  if (!cell) {
    return;
  }
  canvas.setPointerCapture(event.pointerId);
  state.stroke = { before: mapBytes(), cells: new Set(), last: cell };
  paintLine(cell, cell);
  requestDraw();
}

function moveStroke(event) {
  const cell = cellAt(event);
  if (state.open) {
    showCell(cell ? cell[0] : null, cell ? cell[1] : null);
  }
  if (!state.stroke || !cell) {
    return;
  }
  paintLine(state.stroke.last, cell);
  state.stroke.last = cell;
  requestDraw();
}

function endStroke() {
  if (!state.stroke) {
    return;
  }
  const { before } = state.stroke;
  state.stroke = null;
  const after = mapBytes();
  if (after.length !== before.length || after.some((byte, i) => byte !== before[i])) {
    state.imported = null;
    pushStep(before);
  }
  requestDraw();
}

// ---- Wiring

$("open-map").addEventListener("change", (event) => {
  openMap(event.target.files[0]).catch((error) => showError(String(error.message || error)));
  event.target.value = "";
});
$("import-picture").addEventListener("change", (event) => {
  importPicture(event.target.files[0]).catch((error) => showError(String(error.message || error)));
  event.target.value = "";
});
$("save-map").addEventListener("click", saveMap);
$("save-picture").addEventListener("click", savePicture);
$("undo").addEventListener("click", undo);
$("redo").addEventListener("click", redo);
$("reduce").addEventListener("change", () => {
  state.imported = null;
  draw();
});

canvas.addEventListener("pointerdown", startStroke);
canvas.addEventListener("pointermove", moveStroke);
canvas.addEventListener("pointerup", endStroke);
canvas.addEventListener("pointercancel", endStroke);
canvas.addEventListener("pointerleave", () => showCell(null, null));

// A map file dropped anywhere on the page opens.
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  $("drop-zone").classList.add("dropping");
});
document.addEventListener("dragleave", () => $("drop-zone").classList.remove("dropping"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  $("drop-zone").classList.remove("dropping");
  openMap(event.dataTransfer.files[0]).catch((error) => showError(String(error.message || error)));
});

document.addEventListener("keydown", (event) => {
  const target = event.target;
  const typing = target instanceof HTMLInputElement && !["checkbox", "radio", "file", "button"].includes(target.type);
  if (typing || target instanceof HTMLTextAreaElement || !(event.ctrlKey || event.metaKey)) {
    return;
  }
  const key = event.key.toLowerCase();
  if (key === "z" && !event.shiftKey) {
    event.preventDefault();
    undo();
  } else if (key === "y" || (key === "z" && event.shiftKey)) {
    event.preventDefault();
    redo();
  }
});

window.addEventListener("beforeunload", (event) => {
  if (state.dirty) {
    event.preventDefault();
    event.returnValue = "";
  }
});

enableControls();
document.body.dataset.ready = "true";
