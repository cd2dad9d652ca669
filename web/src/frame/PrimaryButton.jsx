// A primary button ("btn p") that starts a game's action: Play, Install, Update, Buy, a story's
// button. A press lands only on the action that the player saw (takesPress): for a moment after
// the action changes, and for the second click of a double click, it starts nothing.
//
// Props: action (names what a press does, such as the row action's kind: when it changes, the
//        button settles), onPress(), disabled, className (default "btn p"), children; any other
//        prop goes to the button.
import { useLayoutEffect, useRef } from 'react';
import { takesPress } from './press-guard.js';

export function PrimaryButton({ action, onPress, disabled = false, className = 'btn p', children, ...rest }) {
  // The action shown and when it became so; null until it first changes.
  const shown = useRef({ action, changedAt: null });
  useLayoutEffect(() => {
    if (shown.current.action !== action) shown.current = { action, changedAt: Date.now() };
  }, [action]);
  const press = (event) => {
    if (takesPress({ changedAt: shown.current.changedAt, pressedAt: Date.now(), clicks: event.detail })) onPress();
  };
  return (
    <button type="button" className={className} disabled={disabled} onClick={press} {...rest}>
      {children}
    </button>
  );
}
