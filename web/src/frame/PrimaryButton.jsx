// A primary button ("btn p") that starts a game's action: Play, Install, Update, Buy, a story's
// button. A press lands only on the button the player aimed at and on the action that the player
// saw (press-guard.js): a press that continues presses begun on something else starts nothing;
// for a moment after the action changes, a press starts nothing; and of the clicks of one run
// (a double click's) one acts at most.
//
// Props: action (names what a press does, such as the row action's kind: when it changes, the
//        button settles), onPress(), disabled, className (default "btn p"), children; any other
//        prop goes to the button.
import { useContext, useLayoutEffect, useRef } from 'react';
import { PressWatch } from './press-aim.js';
import { NO_PRESSES, pressOutcome } from './press-guard.js';

export function PrimaryButton({ action, onPress, disabled = false, className = 'btn p', children, ...rest }) {
  // The action shown and when it became so; null until it first changes.
  const shown = useRef({ action, changedAt: null });
  const memory = useRef(NO_PRESSES);
  const presses = useContext(PressWatch);
  useLayoutEffect(() => {
    if (shown.current.action !== action) shown.current = { action, changedAt: Date.now() };
  }, [action]);
  const press = (event) => {
    const outcome = pressOutcome(memory.current, {
      at: Date.now(),
      clicks: event.detail,
      changedAt: shown.current.changedAt,
      aimedElsewhere: event.detail > 0 && Boolean(presses?.aimedElsewhere(event.currentTarget)),
    });
    memory.current = outcome.memory;
    if (outcome.takes) onPress();
  };
  return (
    <button type="button" className={className} disabled={disabled} onClick={press} {...rest}>
      {children}
    </button>
  );
}
