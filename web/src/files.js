// Files in and out: a map opened or dropped, a picture imported or
// dropped, the map and its picture saved. Each file goes where its kind
// says (the library's FileKindOf, by name and first bytes): a map opens, a
// picture is imported, and another kind of picture or a text file is
// refused in plain words, changing nothing.
//
// Opening, importing, making a new map and saving are actions (actions.js):
// each waits for a stroke to end, runs alone, and after every wait checks
// that the map it began on is still the one open, giving up in plain words
// when it is not.
import { ask } from "./dialogs.js";
import { fitInWorker } from "./fit-worker.js";
import { COLUMNS, ROWS } from "./library.js";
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

// The files' functions take the page: { library, doc, ui, actions }.

// Opens `file` as the map, asking first when there are unsaved changes.
// `kept`: the browser's record of it ({ id, time, saved, handle }), when
// it is a map the browser kept, or what gives it once the question is
// answered; `kind`: the action ("open", or "restore").
export function openMap(page, file, kept = null, kind = "open") {
  const { library, doc, actions } = page;
  if (file.size > library.maxMapSize) {
    showMessage(library.refuseMap());
    return Promise.resolve();
  }
  return actions.run(kind, async () => {
    const start = performance.now();
    if (doc.dirty && (await ask(document.getElementById("discard-dialog"))) !== "discard") {
      return;  // the map, its undo steps and the view stay as they are
    }
    const record = typeof kept === "function" ? await kept() : kept;
    const bytes = await busyWhile(file, () => file.arrayBuffer());
    if (!doc.load(new Uint8Array(bytes), file.name, record)) {
      showMessage(library.message());
      return;
    }
    showMessage(file.size === library.mapImageSize ? "" : sizeNotice(page, file), "notice");
    measure("zrdedit-open", start);
  });
}

// Opens the map the library made aside (New map) as `name`, unsaved and
// with no undo steps, asking first over unsaved changes. Resolves to
// whether it did. `make()` makes it, once the action's turn has come;
// `taken()` follows in the same turn once it is open (so that whatever it
// sets comes with the map, never after it).
export function openNewMap({ library, doc, actions }, name, make, taken = () => {}) {
  return actions.run("new", async () => {
    if (doc.dirty && (await ask(document.getElementById("discard-dialog"))) !== "discard") {
      return false;
    }
    make();
    // The status says what ZRDGEN says of the same map.
    if (!doc.takeNewMap(name, library.newMapLine())) {
      showMessage(library.message());
      return false;
    }
    taken();
    showMessage("");
    return true;
  });
}

const notImported = "The picture was not imported: another map was opened.";

// Puts the picture's heights into the map as ZRDPATCH does: one undo step.
// A 128 x 64 picture goes in at once, as ZRDPATCH reads it, unless `asking`
// (Shift held); any other size is fitted, and the "Import picture" dialog
// shows what it makes of the map, stretched or not, before it goes in. The
// picture is read (and fitted) first, while the map can still be edited;
// it goes into the map it was dropped on, or nowhere.
export async function importPicture(page, file, asking = false) {
  const { library, doc, ui, actions } = page;
  if (!doc.open) {
    showMessage(`${file.name} is a picture: open a map first, then import the picture into it.`);
    return;
  }
  const serial = doc.serial;
  // Fitted as it is read, a window at a time; where no worker can be had,
  // read whole.
  const fit = await busyWhile(file, () => fitInWorker(file));
  let bytes = fit === null ? new Uint8Array(await busyWhile(file, () => file.arrayBuffer())) : null;
  await actions.run("import", async () => {
    if (doc.serial !== serial) {
      showMessage(notImported);
      return;
    }
    const size = fit === null ? library.fitPicture(bytes) : fit.error ? null : library.takeFit(fit);
    if (size === null) {
      showMessage(fit?.error ?? library.message());
      return;
    }
    if (size.width === COLUMNS && size.height === ROWS && !asking) {
      bytes ??= new Uint8Array(await file.arrayBuffer());
      if (doc.serial !== serial) {
        showMessage(notImported);
        return;
      }
      if (doc.importPicture(bytes, ui.reduce()) < 0) {
        showMessage(library.message());
        return;
      }
    } else {
      const stretch = await chooseFit(page, file.name, size);
      if (stretch === null) {
        return;  // cancelled: the map stays as it was
      }
      if (doc.serial !== serial) {
        showMessage(notImported);
        return;
      }
      doc.importFitted(stretch, ui.reduce());
    }
    showMessage("");
  });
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
let busyCount = 0;  // works under way that said so

// Runs `work` (which may return a promise) with the page marked busy and
// saying so, when `file` ({ size }) is large. The notice goes when the
// work ends, however it ends.
async function busyWhile(file, work) {
  const { size } = file;
  if (size <= LARGE) {
    return work();
  }
  const notice = document.getElementById("busy");
  notice.textContent = `Working on ${(size / 1048576).toFixed(0)} MB…`;
  notice.hidden = false;
  document.body.setAttribute("aria-busy", "true");
  busyCount += 1;
  try {
    // The notice is drawn before the work starts.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    return await work();
  } finally {
    busyCount -= 1;
    if (busyCount === 0) {
      notice.hidden = true;
      document.body.removeAttribute("aria-busy");
    }
  }
}

// Hands `bytes` to the browser as a file to save, named `name`.
export function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Whether the page may write `handle` (a file kept with a map from an
// earlier visit asks the browser's permission again).
async function mayWrite(handle) {
  const mode = { mode: "readwrite" };
  if (!handle.queryPermission || (await handle.queryPermission(mode)) === "granted") {
    return true;
  }
  return (await handle.requestPermission?.(mode)) === "granted";
}

// Saves are written one after another, in the order they were asked for,
// so that the file ends up holding the last one taken.
let writes = Promise.resolve();

// Save map: where the browser can write a file in place
// (showSaveFilePicker), the first save asks where and later ones write
// there (a map kept by the browser remembers its file); `as` (Save map
// as) asks again. The unsaved mark goes only once the file is written.
// Elsewhere the map is downloaded, and counts as saved when the download
// starts. The bytes written and the state marked as saved are taken
// together, in the save's turn once any stroke has ended; the map may be
// edited again while they are written.
export async function saveMap({ doc, actions, settle }, as = false) {
  // A block floating is placed first (one step): what is saved is what
  // the page shows.
  const taken = await actions.run("save", () => {
    settle?.();
    return doc.open ? { ...doc.saving(), name: doc.name, handle: doc.handle } : null;
  });
  if (taken === null) {
    return;
  }
  const written = writes.then(() => writeMap(doc, taken, as));
  writes = written.catch(() => {});
  await written;
}

async function writeMap(doc, { bytes, state, serial, name: takenName, handle: taken }, as) {
  // A save asked for while an earlier one of the same map was choosing
  // its file writes to the file that one chose.
  const same = doc.serial === serial;
  const name = same ? doc.name : takenName;
  const kept = same ? doc.handle : taken;
  if (!window.showSaveFilePicker) {
    await busyWhile({ size: bytes.length }, () => download(bytes, name));
    if (doc.serial === serial) {
      doc.markSaved(state);
    }
    return;
  }
  let handle = as ? null : kept;
  try {
    if (handle !== null && !(await mayWrite(handle))) {
      handle = null;
    }
  } catch {
    handle = null;  // the file is gone, or the browser will not say: ask where
  }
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
  if (doc.serial === serial) {  // still the map that was written
    doc.markSaved(state, handle.name ?? name, handle);
    showMessage("");
  }
}

// The name of a file made of the open map: its name with `extension`.
export function fileName(doc, extension) {
  const dot = doc.name.lastIndexOf(".");
  return `${dot > 0 ? doc.name.slice(0, dot) : doc.name}.${extension}`;
}

// Save picture: the map as ZRDCONV's BMP, in its turn, a floating block
// placed first (one step), as Save map does.
export function savePicture({ library, doc, ui, actions, settle }) {
  return actions.run("picture", () => {
    if (!doc.open) {
      return;
    }
    settle?.();
    const bitmap = library.encodeBitmap(ui.reduce());
    if (bitmap === null) {
      showMessage(library.message());
      return;
    }
    download(bitmap, fileName(doc, "bmp"));
  });
}
