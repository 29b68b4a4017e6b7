// The maps the browser keeps (autosave.js), offered to the user: "Restore unsaved work"
// when the page opens and a tab that is gone left unsaved changes, and
// "Recent maps", the maps edited here lately. Each map shows its name, the
// time of its last change and a small picture in the current view.
import { ask } from "./dialogs.js";
import { openMap } from "./files.js";
import { showMessage } from "./view.js";

const $ = (id) => document.getElementById(id);

function when(time) {
  return new Date(time).toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
}

function button(text, label, onClick) {
  const element = document.createElement("button");
  element.type = "button";
  element.textContent = text;
  element.setAttribute("aria-label", label);
  element.addEventListener("click", onClick);
  return element;
}

// A list item for a kept map: its picture, name and time; `actions` are
// its buttons.
async function entry({ library, ui }, autosave, record, actions, state = "") {
  const item = document.createElement("li");
  const picture = document.createElement("canvas");
  picture.width = 128;
  picture.height = 64;
  picture.className = "kept-picture";
  picture.setAttribute("role", "img");
  picture.setAttribute("aria-label", `${record.name}, as the map is drawn now`);
  const file = await autosave.file(record.id).catch(() => undefined);  // a picture the less
  const image = file ? library.viewOf(new Uint8Array(await file.slice(0, library.mapImageSize).arrayBuffer()),
    ui.reduce(), ui.terrain()) : null;
  if (image) {
    picture.width = image.width;
    picture.height = image.height;
    picture.getContext("2d").putImageData(image, 0, 0);
  }
  const about = document.createElement("div");
  about.className = "kept-about";
  const name = document.createElement("strong");
  name.textContent = record.name;
  const time = document.createElement("span");
  time.textContent = `${state}${record.saved ? "" : "Unsaved changes, "}last changed ${when(record.time)}`;
  about.append(name, time);
  const buttons = document.createElement("div");
  buttons.className = "kept-buttons";
  buttons.append(...actions);
  item.append(picture, about, buttons);
  return item;
}

// Opens the map kept as `record`, asking first over unsaved changes, with
// the file it saves to in place where it has one. A map open in another
// tab opens here as a copy of its own (under a new id, saved nowhere yet).
// Whether it is open elsewhere is known only in the open's turn, once any
// question is answered: this tab then takes its lock at once, or finds
// another tab has it.
async function openKept(page, autosave, record) {
  const file = await autosave.file(record.id);
  if (!file) {
    showMessage(`${record.name} is no longer kept by this browser.`);
    return;
  }
  await openMap(page, new File([file], record.name), async () => {
    const mine = await autosave.claim(record.id);
    const handle = mine ? (await autosave.handle(record.id)) ?? null : null;
    return { id: mine ? record.id : undefined, time: record.time, saved: record.saved && mine, handle };
  }, "restore");
}

// Lets go of a kept map, taking its item out of the list; says so when
// the browser would not, or when a tab has opened it since the list was
// made (then its button is disabled).
async function forgetItem(autosave, record, item, button) {
  let removed;
  try {
    removed = await autosave.forget(record.id);
  } catch (error) {
    showMessage(`${record.name} could not be removed: ${error?.message || error}`);
    return false;
  }
  if (!removed) {
    button.disabled = true;
    showMessage(`${record.name} is open in a tab: it stays kept.`);
    return false;
  }
  item.remove();
  return true;
}

const readFailure = (error) => `The maps this browser keeps could not be read: ${error?.message || error}`;

// When the page opens: the unsaved maps of tabs that are gone, newest
// first, each to restore or discard. Later keeps them for next time.
// `looked()` is called once it is known what there is to offer.
export async function offerRestore(page, autosave, looked) {
  let left;
  try {
    left = await autosave.leftBehind();
  } catch (error) {
    showMessage(readFailure(error));
    looked();
    return;
  }
  if (left.length === 0) {
    looked();
    return;
  }
  const dialog = $("restore-dialog");
  const list = $("restore-list");
  let chosen = null;
  const items = await Promise.all(left.map((record) => entry(page, autosave, record, [
    button("Restore", `Restore ${record.name}`, () => {
      chosen = record;
      dialog.close("restore");
    }),
    button("Discard", `Discard ${record.name}`, async (event) => {
      await forgetItem(autosave, record, event.target.closest("li"), event.target);
      if (list.children.length === 0) {
        dialog.close("");
      }
    }),
  ])));
  list.replaceChildren(...items);
  const answer = ask(dialog);
  looked();
  if ((await answer) === "restore" && chosen) {
    await openKept(page, autosave, chosen);
  }
}

// The Recent maps dialog: choosing a map opens it, Remove forgets it.
export async function showRecent(page, autosave) {
  const dialog = $("recent-dialog");
  const list = $("recent-list");
  let records;
  try {
    records = await autosave.recent();
  } catch (error) {
    showMessage(readFailure(error));
    return;
  }
  let chosen = null;
  const items = await Promise.all(records.map(async (record) => {
    const open = page.doc.open && record.id === page.doc.id;
    // A map open in any tab would come back with its next change.
    const held = open || (await autosave.heldByATab(record.id));
    const choose = button("Open", `Open ${record.name}`, () => {
      chosen = record;
      dialog.close("open");
    });
    choose.disabled = open;
    const remove = button("Remove", `Remove ${record.name}`, async (event) => {
      await forgetItem(autosave, record, event.target.closest("li"), event.target);
      $("recent-empty").hidden = list.children.length > 0;
    });
    remove.disabled = held;
    return entry(page, autosave, record, [choose, remove],
      open ? "Open in this tab. " : held ? "Open in another tab. " : "");
  }));
  list.replaceChildren(...items);
  $("recent-empty").hidden = items.length > 0;
  $("recent-empty").textContent = autosave.keeping ? "No map has been kept in this browser yet."
    : "This browser keeps no maps.";
  if ((await ask(dialog)) === "open" && chosen) {
    await openKept(page, autosave, chosen);
  }
}
