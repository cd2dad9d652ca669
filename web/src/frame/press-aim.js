// Where the player aimed the pointer's presses (see aimOf in press-guard.js): one watch per
// document notes every press before anything on the page handles it.
import { aimOf } from './press-guard.js';

const watched = new WeakMap();

// Starts the watch of `doc`, once; later calls change nothing.
export function watchPresses(doc) {
  if (watched.has(doc)) return;
  const presses = { last: null };
  watched.set(doc, presses);
  doc.addEventListener(
    'mousedown',
    (event) => {
      const press = { at: Date.now(), x: event.clientX, y: event.clientY, target: event.target };
      presses.last = { ...press, aim: aimOf(presses.last, press) };
    },
    { capture: true },
  );
}

// Whether the pointer's press that ends on `button` now was aimed at something else. A click that
// no press on the button came before (a click made by a script) was aimed where it landed.
export function aimedElsewhere(button) {
  const last = watched.get(button.ownerDocument)?.last;
  if (!last || !button.contains(last.target)) return false;
  return !button.contains(last.aim);
}
