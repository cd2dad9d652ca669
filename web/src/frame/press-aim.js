// The page root's watch of pointer presses, for every control the page draws (aimPress in
// press-guard.js): it notes each press of the document before anything on the page handles it,
// and stops the click of a press that was aimed at another control than the one under it now,
// before the page's handlers or the control's own action (a link, a check box) have it.
import { aimPress } from './press-guard.js';

// What a press may start. Containers that only take the keyboard (a focusable show) are no
// control: a press on their blank parts starts nothing.
const CONTROLS = [
  'button',
  'a[href]',
  'input',
  'select',
  'textarea',
  'summary',
  '[role=button]',
  '[role=link]',
  '[role=tab]',
  '[role=checkbox]',
  '[role=radio]',
  '[role=switch]',
  '[role=menuitem]',
  '[role=option]',
].join(', ');

const controlOf = (target) => (typeof target?.closest === 'function' ? target.closest(CONTROLS) : null);

// Starts watching `doc`; gives { stop() }.
export function watchPresses(doc) {
  let aim = null;
  // Whether the latest press was aimed elsewhere: its click starts nothing.
  let aimedElsewhere = false;
  // Pointer events reach a disabled control too: a press on a button that is disabled for the
  // moment still begins what the next press continues.
  const onPress = (event) => {
    if (event.button !== 0) return;
    const control = controlOf(event.target);
    const box = control?.getBoundingClientRect() ?? null;
    // The event's own time: a busy page may handle the second press of a double click late.
    const press = { at: event.timeStamp, x: event.clientX, y: event.clientY, control, box };
    ({ aim, aimedElsewhere } = aimPress(aim, press));
  };
  // A click by keyboard or by a script (a count of 0) goes where it was sent.
  const onClick = (event) => {
    if (event.detail <= 0 || !aimedElsewhere) return;
    event.preventDefault();
    event.stopPropagation();
  };
  doc.addEventListener('pointerdown', onPress, { capture: true });
  doc.addEventListener('click', onClick, { capture: true });
  return {
    stop() {
      doc.removeEventListener('pointerdown', onPress, { capture: true });
      doc.removeEventListener('click', onClick, { capture: true });
    },
  };
}
