// New map: the "New map" dialog makes a map from nothing, generated
// terrain or flat land, with the library's generator (ZRDGEN's), and opens
// it as untitled.zrd, unsaved, with no undo steps. Its preview shows the
// map in the current view as the values change.
import { ask } from "./dialogs.js";
import { MAX_HEIGHT, MIRRORS } from "./library.js";
import { measure } from "./timing.js";

const $ = (id) => document.getElementById(id);
export const NEW_MAP_NAME = "untitled.zrd";

// A seed from the browser's random source.
const newSeed = () => crypto.getRandomValues(new Uint32Array(1))[0];

// The dialog's number boxes: each whole number within its range, as the
// library's ranges say.
function boxes(library) {
  return {
    seed: { box: $("new-seed"), low: 0, high: library.maxSeed, terrain: true },
    land: { box: $("new-land"), low: 0, high: library.maxLandPercent, terrain: true },
    rough: { box: $("new-rough"), low: library.minRoughness, high: library.maxRoughness, terrain: true },
    sea: { box: $("new-sea"), low: 0, high: library.maxNewSeaLevel, terrain: null },
    height: { box: $("new-height"), low: 0, high: MAX_HEIGHT, terrain: false },
  };
}

// The value of a box, or null when it is not a whole number in range.
function valueOf({ box, low, high }) {
  const text = box.value.trim();
  if (!/^\d{1,10}$/.test(text) || Number(text) < low || Number(text) > high) {
    return null;
  }
  return Number(text);
}

// Sets the boxes' ranges from the library, once.
export function prepareNewMap(library) {
  for (const { box, low, high } of Object.values(boxes(library))) {
    box.min = String(low);
    box.max = String(high);
  }
}

// Shows the dialog; resolves to true when a new map was opened.
// `openNew(make)` opens the map that `make()` makes aside (asking first
// over unsaved changes), and resolves to whether it did.
export async function askNewMap({ library, ui }, openNew) {
  const dialog = $("new-dialog");
  const fields = boxes(library);
  const create = $("new-create");
  const preview = $("new-preview");
  const flat = () => $("new-flat").checked;
  fields.seed.box.value = String(newSeed());

  function settings() {
    const values = Object.fromEntries(Object.entries(fields).map(([name, field]) => [name, valueOf(field)]));
    const mirror = MIRRORS[document.querySelector('input[name="new-mirror"]:checked').value];
    return { flat: flat(), mirror, ...values };
  }

  // Marks each box that is used and invalid, shows the ones the start
  // uses, and draws the preview; Create waits for valid values.
  function update() {
    const start = performance.now();
    let valid = true;
    for (const field of Object.values(fields)) {
      const used = field.terrain === null || field.terrain === !flat();
      field.box.closest("label").hidden = !used;
      const ok = !used || valueOf(field) !== null;
      field.box.setAttribute("aria-invalid", String(!ok));
      valid &&= ok;
    }
    $("new-seed-draw").hidden = flat();
    $("new-mirror").hidden = flat();
    create.disabled = !valid || library.newMap(settings()) < 0;
    const context = preview.getContext("2d");
    if (create.disabled) {
      context.clearRect(0, 0, preview.width, preview.height);
      return;
    }
    const image = library.newMapView(ui.reduce(), ui.terrain());
    if (image) {
      context.putImageData(image, 0, 0);
    }
    // For the benchmark (web/bench): from a change to the preview drawn.
    measure("zrdedit-new-preview", start);
  }

  const draw = () => {
    fields.seed.box.value = String(newSeed());
    update();
  };
  dialog.addEventListener("input", update);
  dialog.addEventListener("change", update);
  $("new-seed-draw").addEventListener("click", draw);
  update();
  try {
    if ((await ask(dialog)) !== "create" || create.disabled) {
      return false;
    }
    const chosen = settings();
    return openNew(() => library.newMap(chosen));  // as previewed, whatever was made since
  } finally {
    dialog.removeEventListener("input", update);
    dialog.removeEventListener("change", update);
    $("new-seed-draw").removeEventListener("click", draw);
  }
}
