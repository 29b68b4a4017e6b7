// The panel's Map facts: the land, the heights, the islands, whether each
// mirror finds the map symmetric, and the land on each side of the mirror
// at hand, so that an unfair map is seen at once. The library counts
// (FactsOf); this follows the document and the Mirror choice, at most
// once a frame.
import { CELLS, MIRRORS } from "./library.js";
import { measure } from "./timing.js";

const $ = (id) => document.getElementById(id);

// The mirrors, as the Mirror choice names them, and their sides.
const MIRROR_NAMES = [["x", "Left and right"], ["y", "Top and bottom"], ["xy", "All four quarters"],
  ["c", "Around the centre"]];
const SIDES = {
  [MIRRORS.x]: ["left", "right"],
  [MIRRORS.y]: ["top", "bottom"],
  [MIRRORS.c]: ["top", "bottom"],
  [MIRRORS.xy]: ["top left", "top right", "bottom left", "bottom right"],
};

const TERMS = ["Land", "Heights", "Islands", ...MIRROR_NAMES.map(([, name]) => name), "Land by side"];

// The list's terms, made once; each value is set only when it changes.
function rows(list) {
  if (list.children.length === 0) {
    for (const term of TERMS) {
      const name = document.createElement("dt");
      name.textContent = term;
      list.append(name, document.createElement("dd"));
    }
  }
  const values = [...list.querySelectorAll("dd")];
  return (index, text, flagged = false) => {
    if (values[index].textContent !== text) {
      values[index].textContent = text;
    }
    values[index].classList.toggle("unfair", flagged);
  };
}

export function createFactsView(doc, ui) {
  const { library } = doc;
  let scheduled = false;

  function draw() {
    scheduled = false;
    const list = $("map-facts");
    if (!doc.open) {
      list.replaceChildren();
      return;
    }
    const start = performance.now();
    const mirror = ui.brush().mirror;
    const facts = library.facts(mirror);
    const set = rows(list);
    const percent = ((facts.land * 100) / CELLS).toFixed(1);
    set(0, `${facts.land} of ${CELLS} cells (${percent}%)`);
    set(1, `${facts.lowest} to ${facts.highest}`);
    set(2, facts.islands === 0 ? "none"
      : `${facts.islands}; the largest ${facts.largestIsland} ${facts.largestIsland === 1 ? "cell" : "cells"}`);
    MIRROR_NAMES.forEach(([key], index) => {
      const differing = facts.differing[key];
      set(3 + index, differing === 0 ? "symmetric" : `${differing} cells differ`,
        MIRRORS[key] === mirror && differing > 0);
    });
    if (facts.sides.length > 0) {
      const fair = facts.sides.every((land) => land === facts.sides[0]);
      set(TERMS.length - 1, `${SIDES[mirror].map((side, i) => `${side} ${facts.sides[i]}`).join(", ")}${
        fair ? "" : " (unequal)"}`, !fair);
    } else {
      set(TERMS.length - 1, "choose a Mirror to compare the sides");
    }
    // For the benchmark (web/bench): the facts counted and shown.
    measure("zrdedit-facts", start);
  }

  function request() {
    if (!scheduled) {
      scheduled = true;
      requestAnimationFrame(draw);
    }
  }
  doc.subscribe(request);
  ui.subscribe((change) => change === "view" && request());
  return { draw };
}
