// Files in and out: a map opened or dropped, a picture imported or
// dropped, the map and its picture saved. Each file goes where its kind
// says (the library's FileKindOf, by name and first bytes): a map opens, a
// picture is imported, and another kind of picture or a text file is
// refused in plain words, changing nothing.
import { ask } from "./dialogs.js";
import { fitInWorker } from "./fit-worker.js";
import { COLUMNS, ROWS } from "./library.js";
import { stepBetween } from "./strokes.js";
import { measure } from "./timing.js";
import { showMessage } from "./view.js";

async function kindOf({ library }, file) {
  const first = new Uint8Array(await file.slice(0, library.fileKindBytes).arrayBuffer());
  return library.fileKind(file.name, first);
}

// Why a file of a kind that cannot be read is refused, or null for a map
// or a picture.
function refusal(file, kind) {
  if (kind === "text") {
    return `${file.name} is a text file, not a map or a picture: open a .ZRD map, or import a PNG, BMP or PGM ` +
      "picture.";
  }
  if (kind !== "map" && kind !== "picture") {
    return `${file.name} is a ${kind} picture: save it as PNG, BMP or PGM to import it.`;
  }
  return null;
}

// What the page says of a map file that is not exactly one map long.
function sizeNotice({ library }, file) {
  const whole = library.mapImageSize;
  if (file.size < whole) {
    return `${file.name} is ${file.size} bytes, shorter than a map's ${whole}: what is missing reads as height 0 ` +
      "(and sea level 0), and Save map writes a whole map.";
  }
  return `${file.name} is ${file.size} bytes, longer than a map's ${whole}: the ${file.size - whole} bytes after ` +
    "the map are kept as they are.";
}

// The files' functions take the page: { library, doc, ui }.

// Opens `file` as the map, asking first when there are unsaved changes.
// `kept`: the browser's record of it ({ id, time, saved }), when it is a
// map the browser kept.
export async function openMap(page, file, kept = null) {
  const { library, doc } = page;
  const start = performance.now();
  if (file.size > library.maxMapSize) {
    showMessage(library.refuseMap());
    return;
  }
  if (doc.dirty && (await ask(document.getElementById("discard-dialog"))) !== "discard") {
    return;  // the map, its undo steps and the view stay as they are
  }
  const bytes = await busyWhile(file, () => file.arrayBuffer());
  doc.leaving();
  if (!library.load(new Uint8Array(bytes))) {
    showMessage(library.message());
    return;
  }
  doc.opened(file.name, kept);
  showMessage(file.size === library.mapImageSize ? "" : sizeNotice(page, file), "notice");
  measure("zrdedit-open", start);
}

// Opens the map the library made aside (New map) as `name`, unsaved and
// with no undo steps, asking first over unsaved changes. Resolves to
// whether it did.
export async function openNewMap({ library, doc }, name) {
  if (doc.dirty && (await ask(document.getElementById("discard-dialog"))) !== "discard") {
    return false;
  }
  doc.leaving();
  if (!library.takeNewMap()) {
    showMessage(library.message());
    return false;
  }
  doc.opened(name, { saved: false });
  showMessage("");
  return true;
}

// Puts the picture's heights into the map as ZRDPATCH does: one undo step.
// A 128 x 64 picture goes in at once, as ZRDPATCH reads it, unless `asking`
// (Shift held); any other size is fitted, and the "Import picture" dialog
// shows what it makes of the map, stretched or not, before it goes in.
export async function importPicture(page, file, asking = false) {
  const { library, doc, ui } = page;
  if (!doc.open) {
    showMessage(`${file.name} is a picture: open a map first, then import the picture into it.`);
    return;
  }
  // Fitted as it is read, a window at a time; where no worker can be had,
  // read whole.
  const fit = await busyWhile(file, () => fitInWorker(file));
  let bytes = fit === null ? new Uint8Array(await busyWhile(file, () => file.arrayBuffer())) : null;
  const size = fit === null ? library.fitPicture(bytes) : fit.error ? null : library.takeFit(fit);
  if (size === null) {
    showMessage(fit?.error ?? library.message());
    return;
  }
  const before = library.heights();
  if (size.width === COLUMNS && size.height === ROWS && !asking) {
    bytes ??= new Uint8Array(await file.arrayBuffer());
    if (library.importPicture(bytes, ui.reduce()) < 0) {
      showMessage(library.message());
      return;
    }
  } else {
    const stretch = await chooseFit(page, file.name, size);
    if (stretch === null) {
      return;  // cancelled: the map stays as it was
    }
    library.importFitted(stretch, ui.reduce());
  }
  showMessage("");
  doc.recordImport(stepBetween(before, library.heights()), library.message());
}

// The "Import picture" dialog: resolves to whether to stretch the heights,
// or null for Cancel.
async function chooseFit({ library, ui }, name, { width, height }) {
  const dialog = document.getElementById("import-dialog");
  const stretchBox = document.getElementById("import-stretch");
  const preview = document.getElementById("import-preview");
  const fitted = width === COLUMNS && height === ROWS ? "" : `, fitted to the map's ${COLUMNS} × ${ROWS} cells`;
  document.getElementById("import-about").textContent =
    `${name}: ${width} × ${height} pixels${fitted}${ui.reduce() ? ", reduced to sea level" : ""}.`;
  const draw = () => {
    const image = library.fitPreview(stretchBox.checked, ui.reduce(), ui.terrain());
    if (image) {
      preview.getContext("2d").putImageData(image, 0, 0);
    }
  };
  draw();
  stretchBox.addEventListener("change", draw);
  try {
    return (await ask(dialog)) === "import" ? stretchBox.checked : null;
  } finally {
    stretchBox.removeEventListener("change", draw);
  }
}

// A file chosen with Open map: a picture is refused, anything else opens.
export async function chooseMap(page, file) {
  const kind = await kindOf(page, file);
  if (refusal(file, kind) !== null) {
    showMessage(refusal(file, kind));
    return;
  }
  if (kind === "picture") {
    showMessage(`${file.name} is a picture, not a map: use Import picture to put its heights into the map.`);
    return;
  }
  await openMap(page, file);
}

// A file dropped on the page: a map opens, a picture is imported (with
// Shift held, through the dialog whatever its size).
export async function dropFile(page, file, asking = false) {
  const kind = await kindOf(page, file);
  if (refusal(file, kind) !== null) {
    showMessage(refusal(file, kind));
    return;
  }
  if (kind === "picture") {
    await importPicture(page, file, asking);
  } else {
    await openMap(page, file);
  }
}

// Files over this many bytes take long enough to read or write that the
// page says it is busy meanwhile.
const LARGE = 5 * 1024 * 1024;

// Runs `work` (which may return a promise) with the page marked busy and
// saying so, when `file` ({ size }) is large.
async function busyWhile(file, work) {
  const { size } = file;
  if (size <= LARGE) {
    return work();
  }
  const notice = document.getElementById("busy");
  notice.textContent = `Working on ${(size / 1048576).toFixed(0)} MB…`;
  notice.hidden = false;
  document.body.setAttribute("aria-busy", "true");
  // The notice is drawn before the work starts.
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  try {
    return await work();
  } finally {
    notice.hidden = true;
    document.body.removeAttribute("aria-busy");
  }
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

// Save map: where the browser can write a file in place
// (showSaveFilePicker), the first save asks where and later ones write
// there; `as` (Save map as) asks again. The unsaved mark goes only once
// the file is written. Elsewhere the map is downloaded, and counts as
// saved when the download starts.
export async function saveMap({ library, doc }, as = false) {
  if (!doc.open) {
    return;
  }
  const state = doc.history.current;
  const { id, name } = doc;
  if (!window.showSaveFilePicker) {
    await busyWhile({ size: library.mapSize() }, () => download(library.mapBytes(), name));
    doc.markSaved(state);
    return;
  }
  let handle = as ? null : doc.handle;
  if (handle === null) {
    try {
      handle = await window.showSaveFilePicker({ suggestedName: name, id: "maps",
        types: [{ description: "Terrain map", accept: { "application/octet-stream": [".zrd", ".ZRD"] } }] });
    } catch (error) {
      showMessage(error?.name === "AbortError" ? `${name} is not saved: no file was chosen.`
        : `${name} is not saved: ${error?.message || error}`);
      return;
    }
  }
  const bytes = library.mapBytes();
  try {
    await busyWhile({ size: bytes.length }, async () => {
      const writable = await handle.createWritable();
      try {
        await writable.write(bytes);
      } catch (error) {
        await writable.abort().catch(() => {});  // the file stays as it was
        throw error;
      }
      await writable.close();
    });
  } catch (error) {
    showMessage(`${name} is not saved: ${error?.message || error}`);
    return;
  }
  if (doc.id === id) {  // still the map that was written
    doc.handle = handle;
    doc.markSaved(state, handle.name ?? name);
    showMessage("");
  }
}

export function savePicture({ library, doc, ui }) {
  const bitmap = library.encodeBitmap(ui.reduce());
  if (bitmap === null) {
    showMessage(library.message());
    return;
  }
  const dot = doc.name.lastIndexOf(".");
  download(bitmap, `${dot > 0 ? doc.name.slice(0, dot) : doc.name}.bmp`);
}
