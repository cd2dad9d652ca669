// Where the player aimed the pointer's presses (see aimOf in press-guard.js). The page's root
// starts one watch on its document, which notes every press before anything on the page handles
// it, and gives it to the primary buttons below through PressWatch.
import { createContext } from 'react';
import { aimOf } from './press-guard.js';

// The watch of the page's presses; none where nothing watches (a button alone in a test).
export const PressWatch = createContext(null);

// Starts watching `doc`: { aimedElsewhere(button), stop() }.
export function watchPresses(doc) {
  let last = null;
  const note = (event) => {
    const press = { at: Date.now(), x: event.clientX, y: event.clientY, target: event.target };
    last = { ...press, aim: aimOf(last, press) };
  };
  doc.addEventListener('mousedown', note, { capture: true });
  return {
    // Whether the pointer's press that ends on `button` now was aimed at something else. A click
    // that no press on the button came before (a click made by a script) was aimed where it landed.
    aimedElsewhere(button) {
      if (!last || !button.contains(last.target)) return false;
      return !button.contains(last.aim);
    },
    stop: () => doc.removeEventListener('mousedown', note, { capture: true }),
  };
}
