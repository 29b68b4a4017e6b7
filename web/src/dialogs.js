// The page's own dialogs: modal <dialog> elements whose buttons close them
// with a value; Escape closes them with none.

// Opens `dialog` and resolves to the value of the button that closed it
// ("" for Escape).
export function ask(dialog) {
  return new Promise((resolve) => {
    dialog.returnValue = "";
    dialog.addEventListener("close", () => resolve(dialog.returnValue), { once: true });
    dialog.showModal();
  });
}
