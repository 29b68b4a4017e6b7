// The life of one pointer in a pointer action (a stroke, a selection's
// drag, a pan, one finger of a pinch, an orbit), the same for every one:
// the pointer is held (pointer capture), so that its moves and its release
// are seen wherever they happen, and the life ends once, on the first of
//   "up"        the release
//   "cancel"    the browser took the pointer over (a scroll, a gesture)
//   "lost"      the hold was lost (another element took it, the element went)
//   "released"  a move with no button held: the release happened where the
//               page could not see it
//   "menu"      the context menu opened (on some systems at the press)
//   "blur"      the window lost the focus (another window, a dialog of the
//               system), so the release may never come
//   "taken"     the page ended it: another action took the pointer over
export const ENDS = ["up", "cancel", "lost", "released", "menu", "blur", "taken"];

// Whether an action that ended so keeps what it did: a stroke is one step
// unless the browser or the page took it over.
export const keeps = (how) => how !== "cancel" && how !== "taken";

// Follows pointer `pointerId` on `element`: `move(event)` for each move
// with a button held, then `end(how)` once. `window` is where the focus is
// lost. Returns { end(how) } to end it from outside ("taken" unless said).
export function followPointer(element, pointerId, { move = () => {}, end }, window = globalThis) {
  const listeners = [];
  let over = false;
  const finish = (how) => {
    if (over) {
      return;
    }
    over = true;
    for (const [target, type, handler] of listeners) {
      target.removeEventListener(type, handler);
    }
    try {
      element.releasePointerCapture?.(pointerId);
    } catch {
      // Not held (any more): nothing to let go of.
    }
    end(how);
  };
  const on = (target, type, handler) => {
    target.addEventListener(type, handler);
    listeners.push([target, type, handler]);
  };
  const its = (handler) => (event) => event.pointerId === pointerId && handler(event);
  on(element, "pointermove", its((event) => (event.buttons === 0 ? finish("released") : move(event))));
  on(element, "pointerup", its(() => finish("up")));
  on(element, "pointercancel", its(() => finish("cancel")));
  on(element, "lostpointercapture", its(() => finish("lost")));
  on(element, "contextmenu", () => finish("menu"));
  on(window, "blur", () => finish("blur"));
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // The pointer is already gone (lifted as it came down): its end, or a
    // move with no button, ends the life.
  }
  return { end: (how = "taken") => finish(how) };
}
