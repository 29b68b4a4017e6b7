// Files in and out: a map opened or dropped, a picture imported or
// dropped, the map and its picture saved. Each file goes where its kind
// says (the library's FileKindOf, by name and first bytes): a map opens, a
// picture is imported, and another kind of picture or a text file is
// refused in plain words, changing nothing.
import { ask } from "./dialogs.js";
import { fitInWorker } from "./fit-worker.js";
import { COLUMNS, ROWS } from "./library.js";
import { measure } from "./timing.js";
import { showMessage } from "./view.js";

async function kindOf(editor, file) {
  const first = new Uint8Array(await file.slice(0, editor.library.fileKindBytes).arrayBuffer());
  return editor.library.fileKind(file.name, first);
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
function sizeNotice(editor, file) {
  const whole = editor.library.mapImageSize;
  if (file.size < whole) {
    return `${file.name} is ${file.size} bytes, shorter than a map's ${whole}: what is missing reads as height 0 ` +
      "(and sea level 0), and Save map writes a whole map.";
  }
  return `${file.name} is ${file.size} bytes, longer than a map's ${whole}: the ${file.size - whole} bytes after ` +
    "the map are kept as they are.";
}

// Opens `file` as the map, asking first when there are unsaved changes.
export async function openMap(editor, file) {
  const start = performance.now();
  if (file.size > editor.library.maxMapSize) {
    showMessage(editor.library.refuseMap());
    return;
  }
  if (editor.open && editor.history.dirty && (await ask(document.getElementById("discard-dialog"))) !== "discard") {
    return;  // the map, its undo steps and the view stay as they are
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (!editor.library.load(bytes)) {
    showMessage(editor.library.message());
    return;
  }
  editor.opened(file.name);
  showMessage(file.size === editor.library.mapImageSize ? "" : sizeNotice(editor, file), "notice");
  measure("zrdedit-open", start);
}

// Puts the picture's heights into the map as ZRDPATCH does: one undo step.
// A 128 x 64 picture goes in at once, as ZRDPATCH reads it, unless `asking`
// (Shift held); any other size is fitted, and the "Import picture" dialog
// shows what it makes of the map, stretched or not, before it goes in.
export async function importPicture(editor, file, asking = false) {
  if (!editor.open) {
    showMessage(`${file.name} is a picture: open a map first, then import the picture into it.`);
    return;
  }
  // Fitted as it is read, a window at a time; where no worker can be had,
  // read whole.
  const fit = await fitInWorker(file);
  let bytes = fit === null ? new Uint8Array(await file.arrayBuffer()) : null;
  const size = fit === null ? editor.library.fitPicture(bytes) : fit.error ? null : editor.library.takeFit(fit);
  if (size === null) {
    showMessage(fit?.error ?? editor.library.message());
    return;
  }
  const before = editor.library.heights();
  if (size.width === COLUMNS && size.height === ROWS && !asking) {
    bytes ??= new Uint8Array(await file.arrayBuffer());
    if (editor.library.importPicture(bytes, editor.reduce()) < 0) {
      showMessage(editor.library.message());
      return;
    }
  } else {
    const stretch = await chooseFit(editor, file.name, size);
    if (stretch === null) {
      return;  // cancelled: the map stays as it was
    }
    editor.library.importFitted(stretch, editor.reduce());
  }
  showMessage("");
  editor.importedLine(editor.library.message(), before);
}

// The "Import picture" dialog: resolves to whether to stretch the heights,
// or null for Cancel.
async function chooseFit(editor, name, { width, height }) {
  const dialog = document.getElementById("import-dialog");
  const stretchBox = document.getElementById("import-stretch");
  const preview = document.getElementById("import-preview");
  const fitted = width === COLUMNS && height === ROWS ? "" : `, fitted to the map's ${COLUMNS} × ${ROWS} cells`;
  document.getElementById("import-about").textContent =
    `${name}: ${width} × ${height} pixels${fitted}${editor.reduce() ? ", reduced to sea level" : ""}.`;
  const draw = () => {
    const image = editor.library.fitPreview(stretchBox.checked, editor.reduce(), editor.terrain());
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
export async function chooseMap(editor, file) {
  const kind = await kindOf(editor, file);
  if (refusal(file, kind) !== null) {
    showMessage(refusal(file, kind));
    return;
  }
  if (kind === "picture") {
    showMessage(`${file.name} is a picture, not a map: use Import picture to put its heights into the map.`);
    return;
  }
  await openMap(editor, file);
}

// A file dropped on the page: a map opens, a picture is imported (with
// Shift held, through the dialog whatever its size).
export async function dropFile(editor, file, asking = false) {
  const kind = await kindOf(editor, file);
  if (refusal(file, kind) !== null) {
    showMessage(refusal(file, kind));
    return;
  }
  if (kind === "picture") {
    await importPicture(editor, file, asking);
  } else {
    await openMap(editor, file);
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

export function saveMap(editor) {
  download(editor.library.mapBytes(), editor.name);
  editor.history.markSaved();
  editor.changed();
}

export function savePicture(editor) {
  const bitmap = editor.library.encodeBitmap(editor.reduce());
  if (bitmap === null) {
    showMessage(editor.library.message());
    return;
  }
  const dot = editor.name.lastIndexOf(".");
  download(bitmap, `${dot > 0 ? editor.name.slice(0, dot) : editor.name}.bmp`);
}
