// A primary button ("btn p") that starts a game's action: Play, Install, Update, Buy, a story's
// button. A press starts the action that the player saw (press-guard.js): for a moment after the
// player's own press changed the action, a press starts nothing; and of the clicks of one run
// (a double click's) one acts at most. Where a press was aimed is the page root's concern
// (use-press-watch.js), as for every control.
//
// Props: action (names what a press does, such as the row action's kind: when it changes just
//        after a press, the button settles), onPress(), disabled, className (default "btn p"),
//        children; any other prop goes to the button.
import { useLayoutEffect, useRef } from 'react';
import { NO_PRESSES, actionChanged, pressOutcome } from './press-guard.js';

export function PrimaryButton({ action, onPress, disabled = false, className = 'btn p', children, ...rest }) {
  // The action shown, and from when the button settles after it last changed (null: it does not).
  const shown = useRef({ action, changedAt: null });
  const memory = useRef(NO_PRESSES);
  useLayoutEffect(() => {
    if (shown.current.action === action) return;
    const change = actionChanged(memory.current, Date.now());
    shown.current = { action, changedAt: change.changedAt };
    memory.current = change.memory;
  }, [action]);
  const press = (event) => {
    const outcome = pressOutcome(memory.current, { at: Date.now(), clicks: event.detail, changedAt: shown.current.changedAt });
    memory.current = outcome.memory;
    if (outcome.takes) onPress();
  };
  return (
    <button type="button" className={className} disabled={disabled} onClick={press} {...rest}>
      {children}
    </button>
  );
}
