// The options of the tool at hand and the map's own: the options bar shows
// what the tool uses (tools.js), and Height and Mirror while there is a
// selection; Height, Brush size (a slider and its number) and Sea level
// take only valid values, each showing an invalid one as such; the
// swatches of the legend and of the picker set Height.
import { MAX_BRUSH, MAX_HEIGHT, MAX_SEA_LEVEL, MIN_BRUSH } from "./library.js";
import { showMessage } from "./view.js";

const $ = (id) => document.getElementById(id);

export function attachOptions({ doc, ui, library, view, actions }) {
  const heightBox = $("height");
  const brushBox = $("brush-size");
  const slider = $("brush-slider");
  const seaBox = $("sea-level");
  heightBox.max = String(MAX_HEIGHT);
  seaBox.max = String(MAX_SEA_LEVEL);
  $("height-hint").textContent = `a whole number from 0 to ${MAX_HEIGHT}`;
  for (const box of [brushBox, slider]) {
    box.min = String(MIN_BRUSH);
    box.max = String(MAX_BRUSH);
    box.value = String(MIN_BRUSH);
  }
  $("brush-hint").textContent = `odd, ${MIN_BRUSH} to ${MAX_BRUSH}: [ and ]`;
  $("sea-hint").textContent = `a whole number from 0 to ${MAX_SEA_LEVEL}`;

  function showOptions() {
    const selecting = Boolean(ui.selection || ui.floating);
    const uses = new Set(ui.tool().options);
    if (selecting) {
      uses.add("height");  // which Delete sets
      uses.add("mirror");  // whose images every edit of the selection acts on too
    }
    // The selection's commands, while there is one (or a floating block).
    $("selection-options").hidden = !selecting;
    $("tool-options").classList.toggle("selecting", selecting);
    $("height-option").hidden = !uses.has("height");
    $("brush-options").hidden = !uses.has("brush");
    $("mirror").hidden = !uses.has("mirror");
  }
  ui.subscribe((change) => change !== "view" && showOptions());
  showOptions();

  // Height, set by Pick, a swatch or Page Up and Page Down.
  function setLevel(level) {
    heightBox.value = String(level);
    heightBox.setAttribute("aria-invalid", "false");
    ui.level = level;
    view.currentLevel();
  }

  function setBrushSize(size) {
    brushBox.value = String(size);
    slider.value = String(size);
    brushBox.setAttribute("aria-invalid", "false");
    ui.brushSize = size;
    ui.announce("pointer");
  }

  // Height takes whole numbers from 0 to the highest height only; anything
  // else is shown as invalid, and painting goes on with the last valid value.
  heightBox.addEventListener("input", () => {
    const text = heightBox.value.trim();
    const valid = /^\d{1,2}$/.test(text) && Number(text) <= MAX_HEIGHT;
    heightBox.setAttribute("aria-invalid", String(!valid));
    if (valid) {
      ui.level = Number(text);
      view.currentLevel();
    }
  });

  // Sea level takes whole numbers from 0 to the byte's highest; a valid one,
  // once entered, is one undo step, made in its turn (after a stroke, or
  // an open under way). An invalid one is shown so, and its hint says what
  // it takes, as Height's does. A value typed belongs to the map it was
  // typed for: when another map opens, the box shows that map's sea level
  // and the value typed is dropped.
  const seaText = () => seaBox.value.trim();
  const validSea = () => /^\d{1,3}$/.test(seaText()) && Number(seaText()) <= MAX_SEA_LEVEL;
  let typedFor = null;  // the serial of the map a value is being typed for
  function showSea() {
    if (doc.open) {
      seaBox.value = String(library.seaLevel());
    }
    seaBox.setAttribute("aria-invalid", "false");
  }
  seaBox.addEventListener("input", () => {
    typedFor ??= doc.serial;
    seaBox.setAttribute("aria-invalid", String(!validSea()));
  });
  seaBox.addEventListener("change", () => {
    const serial = typedFor;
    typedFor = null;
    if (!validSea() || serial === null) {
      return;
    }
    const seaLevel = Number(seaText());
    actions.run("sea", () => {
      if (!doc.open || doc.serial !== serial) {
        showMessage("The sea level was not changed: another map was opened.");
        showSea();
        return;
      }
      doc.setSeaLevel(seaLevel);
      showSea();
    });
  });
  seaBox.addEventListener("blur", () => {
    if (typedFor !== null || !validSea()) {
      typedFor = null;
      showSea();
    }
  });
  doc.subscribe((change) => {
    if (change === "opened") {
      typedFor = null;
    }
    if (typedFor === null) {
      showSea();
    }
  });

  // Brush size takes the library's sizes only (odd, 1 to 31); painting goes
  // on with the last valid one, as for Height. The slider moves by the
  // same steps.
  brushBox.addEventListener("input", () => {
    const text = brushBox.value.trim();
    const valid = /^\d{1,2}$/.test(text) && library.brushSize(Number(text));
    brushBox.setAttribute("aria-invalid", String(!valid));
    if (valid) {
      ui.brushSize = Number(text);
      slider.value = text;
      ui.announce("pointer");
    }
  });
  slider.addEventListener("input", () => setBrushSize(Number(slider.value)));

  // A swatch of the legend or of the picker sets Height to the level it
  // shows. Each is one stop for Tab; the arrows, Home and End move along it.
  for (const swatches of [$("legend"), $("level-picker")]) {
    swatches.addEventListener("click", (event) => {
      const swatch = event.target.closest("[data-height]");
      if (swatch && doc.open) {
        const height = swatch.dataset.sea === "true" ? library.seaLevel() : Number(swatch.dataset.height);
        setLevel(library.shownLevel(height, ui.reduce()));
      }
    });
    swatches.addEventListener("keydown", (event) => {
      const buttons = [...swatches.querySelectorAll("button")];
      const at = buttons.indexOf(document.activeElement);
      const to = { ArrowRight: at + 1, ArrowDown: at + 1, ArrowLeft: at - 1, ArrowUp: at - 1, Home: 0,
        End: buttons.length - 1 }[event.key];
      if (at < 0 || to === undefined || event.ctrlKey || event.metaKey || event.altKey) {
        return;
      }
      event.preventDefault();
      event.stopPropagation();  // the arrows are the swatches' here, not a floating block's
      const next = buttons[Math.min(buttons.length - 1, Math.max(0, to))];
      for (const button of buttons) {
        button.tabIndex = button === next ? 0 : -1;
      }
      next.focus();
    });
  }

  return { setLevel, setBrushSize };
}
