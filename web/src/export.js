// Export: the "Export" dialog saves what ZRDEXPORT writes of the map (the
// terrain picture, a model to print or one for viewers) with the same
// values, named after the map, through the same download as Save picture.
import { ask } from "./dialogs.js";
import { download, fileName } from "./files.js";
import { showMessage } from "./view.js";

const $ = (id) => document.getElementById(id);

// The values of the last export, which the dialog opens with next time: a
// scale for pictures and one for models, as their units differ.
let last = null;

function wholeIn(box, low, high) {
  const text = box.value.trim();
  return /^\d{1,3}$/.test(text) && Number(text) >= low && Number(text) <= high ? Number(text) : null;
}

// Shows the dialog over the open map; saves the file when asked to, in
// the export's turn (after a stroke, a floating block placed first, as
// Save map does), of the map the dialog was shown for.
export async function askExport({ library, doc, ui, actions, settle }) {
  const serial = doc.serial;
  const settings = library.exportSettings;
  last ??= { kind: "png", pictureScale: settings.pictureScale, modelScale: settings.modelScale, lift: settings.lift };
  const dialog = $("export-dialog");
  const scale = $("export-scale");
  const lift = $("export-lift");
  const save = $("export-save");
  const kind = () => document.querySelector('input[name="export-kind"]:checked').value;
  document.querySelector(`input[name="export-kind"][value="${last.kind}"]`).checked = true;
  $("export-reduce").checked = ui.reduce();
  const values = { ...last };
  let shownKind = null;

  // Each kind shows its own scale, and only models have a lift.
  function update() {
    const picture = kind() === "png";
    if (shownKind !== kind()) {
      if (shownKind !== null) {
        values[shownKind === "png" ? "pictureScale" : "modelScale"] = scale.value;
        values.lift = lift.value;
      }
      shownKind = kind();
      scale.value = String(picture ? values.pictureScale : values.modelScale);
      lift.value = String(values.lift);
    }
    $("export-scale-hint").textContent = picture
      ? `pixels a cell, ${settings.minScale} to ${settings.maxScale}`
      : `millimetres a cell, ${settings.minScale} to ${settings.maxScale}`;
    $("export-lift-hint").textContent = `tenths of a millimetre a height level, ${settings.minLift} to ${settings.maxLift}`;
    lift.closest("label").hidden = picture;
    $("export-lift-hint").hidden = picture;
    const scaleValue = wholeIn(scale, settings.minScale, settings.maxScale);
    const liftValue = picture ? settings.lift : wholeIn(lift, settings.minLift, settings.maxLift);
    const fields = [[scale, scaleValue, "export-scale-error", "Scale", settings.minScale, settings.maxScale],
      [lift, liftValue, "export-lift-error", "Lift", settings.minLift, settings.maxLift]];
    for (const [box, value, error, name, low, high] of fields) {
      box.setAttribute("aria-invalid", String(value === null));
      $(error).textContent = value === null ? `${name} is a whole number from ${low} to ${high}` : "";
    }
    save.disabled = scaleValue === null || liftValue === null;
    $("export-size").textContent = save.disabled ? ""
      : picture ? `${128 * scaleValue} x ${64 * scaleValue} pixels`
        : `${127 * scaleValue} x ${63 * scaleValue} mm`;
    return { kind: kind(), reduce: $("export-reduce").checked, scale: scaleValue, lift: liftValue };
  }

  dialog.addEventListener("input", update);
  dialog.addEventListener("change", update);
  update();
  try {
    if ((await ask(dialog)) !== "export" || save.disabled) {
      return;
    }
    const chosen = update();
    last = { ...values, kind: chosen.kind, [chosen.kind === "png" ? "pictureScale" : "modelScale"]: chosen.scale,
      lift: chosen.kind === "png" ? values.lift : chosen.lift };
    await actions.run("export", () => {
      if (doc.serial !== serial) {
        showMessage("Nothing was exported: another map was opened.");
        return;
      }
      settle?.();
      const bytes = library.exportFile(chosen.kind, chosen);
      if (bytes === null) {
        showMessage(library.message());
        return;
      }
      download(bytes, fileName(doc, chosen.kind));
    });
  } finally {
    dialog.removeEventListener("input", update);
    dialog.removeEventListener("change", update);
  }
}
