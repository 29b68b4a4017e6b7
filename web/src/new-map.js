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
// library's ranges say; `terrain` says which start uses it (null: both).
function boxes(library) {
  return {
    seed: { box: $("new-seed"), name: "Seed", low: 0, high: library.maxSeed, terrain: true },
    land: { box: $("new-land"), name: "Land share", low: 0, high: library.maxLandPercent, terrain: true },
    rough: { box: $("new-rough"), name: "Roughness", low: library.minRoughness, high: library.maxRoughness,
      terrain: true },
    sea: { box: $("new-sea"), name: "Sea level", low: 0, high: library.maxNewSeaLevel, terrain: null },
    height: { box: $("new-height"), name: "Land height", low: 0, high: MAX_HEIGHT, terrain: false },
  };
}

// The values of the last map made, which the dialog opens with next time.
let last = null;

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
// `openNew(make, chosen)` opens the map that `make()` makes aside (asking
// first over unsaved changes), and resolves to whether it did; `chosen`
// holds the values it was made with ({ flat, mirror, mirrorName, ... }).
export async function askNewMap({ library, ui }, openNew) {
  const dialog = $("new-dialog");
  const fields = boxes(library);
  const create = $("new-create");
  const preview = $("new-preview");
  const flat = () => $("new-flat").checked;
  if (last === null) {
    fields.seed.box.value = String(newSeed());
  } else {
    for (const [name, field] of Object.entries(fields)) {
      field.box.value = String(last[name] ?? field.box.value);
    }
    $(last.flat ? "new-flat" : "new-terrain").checked = true;
    document.querySelector(`input[name="new-mirror"][value="${last.mirrorName}"]`).checked = true;
  }

  function settings() {
    const values = Object.fromEntries(Object.entries(fields).map(([name, field]) => [name, valueOf(field)]));
    const mirrorName = document.querySelector('input[name="new-mirror"]:checked').value;
    return { flat: flat(), mirror: MIRRORS[mirrorName], mirrorName, ...values };
  }

  // Shows the boxes the start uses (with their hints), says under each used
  // box that is out of range why, and draws the preview; Create waits for
  // valid values.
  function update() {
    const start = performance.now();
    let valid = true;
    for (const [name, field] of Object.entries(fields)) {
      const used = field.terrain === null || field.terrain === !flat();
      field.box.closest("label").hidden = !used;
      const hint = $(`new-${name}-hint`);
      if (hint) {
        hint.hidden = !used;
      }
      const ok = !used || valueOf(field) !== null;
      field.box.setAttribute("aria-invalid", String(!ok));
      $(`new-${name}-error`).textContent = ok ? "" : `${field.name} is a whole number from ${field.low} to ${field.high}`;
      valid &&= ok;
    }
    $("new-seed-draw").hidden = flat();
    $("new-mirror").hidden = flat();
    // Flat land at or below the sea level is the all-sea map it asks for.
    const { height, sea } = settings();
    $("new-all-sea").textContent = flat() && height !== null && sea !== null && height <= sea
      ? "Every cell is at or below the sea level." : "";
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
    last = chosen;
    return openNew(() => library.newMap(chosen), chosen);  // as previewed, whatever was made since
  } finally {
    dialog.removeEventListener("input", update);
    dialog.removeEventListener("change", update);
    $("new-seed-draw").removeEventListener("click", draw);
  }
}
