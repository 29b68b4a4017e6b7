// The panel and the sheets. On a desktop the view's controls and the
// tool's options stand in the bars, and the panel beside the map opens and
// closes with its button (a disclosure) or its Close button. On a phone
// each of the three is a sheet over the map that its button opens: a
// dialog (not modal: the map above it still paints) that takes the focus,
// and that Escape, its Close button or its own button close, giving the
// focus back to the button. One sheet is open at a time. A phone held
// upright with room under the map shows the panel there instead, opened
// and closed by its button as on a desktop.

export const NARROW = "(max-width: 37.49rem)";
export const INLINE = `${NARROW} and (orientation: portrait) and (min-height: 30rem)`;

const FOCUSABLE = "input:not(:disabled), button:not(:disabled), [tabindex='0']";

// `pairs`: [button, sheet] for each; `panel` is one of the sheets, the one
// that also opens and closes on a desktop. `changed()` follows every
// opening and closing.
export function attachSheets(pairs, panel, changed) {
  const narrow = matchMedia(NARROW);
  const inline = matchMedia(INLINE);
  let panelWanted = true;  // the panel's state where it is no sheet
  // Whether `sheet` is a sheet over the map now (else a part of the window).
  const asSheet = (sheet) => narrow.matches && !(sheet === panel && inline.matches);

  const isOpen = (sheet) => sheet.classList.contains("open");
  const buttonOf = (sheet) => pairs.find(([, candidate]) => candidate === sheet)[0];

  function set(sheet, open) {
    sheet.classList.toggle("open", open);
    buttonOf(sheet).setAttribute("aria-expanded", String(open));
  }

  // Each sheet's role: a dialog on a phone; on a desktop the panel is a
  // landmark of its own, and the others are groups of the bars.
  function roles() {
    for (const [, sheet] of pairs) {
      if (asSheet(sheet)) {
        sheet.setAttribute("role", "dialog");
      } else if (sheet === panel) {
        sheet.setAttribute("role", "complementary");
      } else {
        sheet.setAttribute("role", "group");
      }
    }
  }

  function close(sheet, refocus) {
    if (!isOpen(sheet)) {
      return;
    }
    set(sheet, false);
    if (refocus) {
      buttonOf(sheet).focus();
    }
    changed();
  }

  function open(sheet) {
    if (asSheet(sheet)) {
      for (const [, other] of pairs) {
        if (other !== sheet && asSheet(other)) {
          close(other, false);
        }
      }
    }
    set(sheet, true);
    if (asSheet(sheet)) {
      [...sheet.querySelectorAll(FOCUSABLE)].find((element) => element.getClientRects().length > 0)?.focus();
    }
    changed();
  }

  for (const [button, sheet] of pairs) {
    button.addEventListener("click", () => {
      if (isOpen(sheet)) {
        close(sheet, asSheet(sheet));
      } else {
        open(sheet);
      }
      if (sheet === panel && !asSheet(sheet)) {
        panelWanted = isOpen(sheet);
      }
    });
    sheet.querySelector(".sheet-close")?.addEventListener("click", () => {
      close(sheet, true);
      if (sheet === panel && !asSheet(sheet)) {
        panelWanted = false;
      }
    });
    sheet.addEventListener("keydown", (event) => {
      if (event.key === "Escape" && asSheet(sheet) && isOpen(sheet)) {
        event.preventDefault();
        event.stopPropagation();  // Escape closes the sheet, and does nothing else
        close(sheet, true);
      }
    });
  }

  // From one layout to the other: a phone starts with every sheet closed,
  // a desktop (and an upright phone's panel) as the user left it.
  function layout() {
    roles();
    for (const [, sheet] of pairs) {
      set(sheet, asSheet(sheet) ? false : sheet === panel ? panelWanted : true);
    }
    changed();
  }
  narrow.addEventListener("change", layout);
  inline.addEventListener("change", layout);
  layout();

  return {
    // Shows the panel (Show 3D puts the 3D view in it).
    showPanel() {
      if (!isOpen(panel)) {
        open(panel);
        panelWanted = panelWanted || !asSheet(panel);
      }
    },
  };
}
