// Menus that open from a button, as the ARIA menu button pattern has
// them: the button opens its menu (a click, Enter, Space or the down
// arrow: the first item; the up arrow: the last); in the menu the arrows,
// Home and End move among the items that can be used, Enter and Space
// choose one, and Escape, Tab or a click elsewhere closes it. Choosing an
// item closes the menu and gives the focus back to its button before the
// item acts, so that a dialog it opens returns the focus there.

function items(menu) {
  return [...menu.querySelectorAll('[role="menuitem"]')].filter((item) => !item.hidden && !item.disabled);
}

export function attachMenu(button, menu) {
  const open = () => !menu.hidden;

  function show(which) {
    for (const other of document.querySelectorAll('[role="menu"]')) {
      if (other !== menu && !other.hidden) {
        other.hidden = true;
        document.querySelector(`[aria-controls="${other.id}"]`)?.setAttribute("aria-expanded", "false");
      }
    }
    menu.hidden = false;
    button.setAttribute("aria-expanded", "true");
    const usable = items(menu);
    (which === "last" ? usable.at(-1) : usable[0])?.focus();
  }

  function hide(refocus = true) {
    if (!open()) {
      return;
    }
    menu.hidden = true;
    button.setAttribute("aria-expanded", "false");
    if (refocus) {
      button.focus();
    }
  }

  button.addEventListener("click", () => (open() ? hide() : show("first")));
  button.addEventListener("keydown", (event) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      event.stopPropagation();
      show(event.key === "ArrowUp" ? "last" : "first");
    }
  });
  menu.addEventListener("keydown", (event) => {
    const usable = items(menu);
    const at = usable.indexOf(document.activeElement);
    const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: usable.length - 1 }[event.key];
    if (to !== undefined) {
      usable[(to + usable.length) % usable.length]?.focus();
    } else if (event.key === "Escape") {
      hide();
    } else if (event.key === "Tab") {
      hide(false);
      return;  // the focus moves on as Tab moves it
    }
    if (to !== undefined || event.key === "Escape") {
      event.preventDefault();
    }
    // While a menu is open, it has the keyboard: no shortcut or tool key
    // of the page's acts (Enter and Space choose the item, as a button's).
    event.stopPropagation();
  });
  // An item chosen: the menu closes first (capture), then the item acts.
  menu.addEventListener("click", (event) => {
    if (event.target.closest('[role="menuitem"]')) {
      hide();
    }
  }, true);
  document.addEventListener("pointerdown", (event) => {
    if (open() && !menu.contains(event.target) && !button.contains(event.target)) {
      hide(false);
    }
  });
}
