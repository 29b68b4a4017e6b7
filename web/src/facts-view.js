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

function row(list, term, value, flagged = false) {
  const name = document.createElement("dt");
  name.textContent = term;
  const detail = document.createElement("dd");
  detail.textContent = value;
  detail.classList.toggle("unfair", flagged);
  list.append(name, detail);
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
    list.replaceChildren();
    const percent = ((facts.land * 100) / CELLS).toFixed(1);
    row(list, "Land", `${facts.land} of ${CELLS} cells (${percent}%)`);
    row(list, "Heights", `${facts.lowest} to ${facts.highest}`);
    row(list, "Islands", facts.islands === 0 ? "none"
      : `${facts.islands}; the largest ${facts.largestIsland} ${facts.largestIsland === 1 ? "cell" : "cells"}`);
    for (const [key, name] of MIRROR_NAMES) {
      const differing = facts.differing[key];
      row(list, name, differing === 0 ? "symmetric" : `${differing} cells differ`, MIRRORS[key] === mirror && differing > 0);
    }
    if (facts.sides.length > 0) {
      const fair = facts.sides.every((land) => land === facts.sides[0]);
      row(list, "Land by side", `${SIDES[mirror].map((side, i) => `${side} ${facts.sides[i]}`).join(", ")}${
        fair ? "" : " (unequal)"}`, !fair);
    } else {
      row(list, "Land by side", "choose a Mirror to compare the sides");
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
