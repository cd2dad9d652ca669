// The page's watch of the player's presses, started once at the page's root: a pointer's press
// lands only on the control it was aimed at (press-aim.js), and a control that was disabled for a
// moment gets the keyboard back (focus-return.js).
import { useEffect } from 'react';
import { returnFocus } from './focus-return.js';
import { watchPresses } from './press-aim.js';

export function usePressWatch() {
  useEffect(() => {
    const presses = watchPresses(document);
    const focus = returnFocus(document);
    return () => {
      presses.stop();
      focus.stop();
    };
  }, []);
}
