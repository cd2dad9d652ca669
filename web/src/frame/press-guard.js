// Whether a primary button takes a press. Players double-click: when the first press changes what
// the button does (Play of a game whose files are gone turns into Install a moment later), the
// second press must not start the new action. So a button whose action changed takes no press
// for about a double-click interval after the change, and the second click of a double click
// (the engine counts it, from the system's double-click time and distance) starts nothing on any
// primary button.

// A little above the usual double-click intervals (GTK's default is 400 ms, Windows' 500 ms).
export const SETTLE_MS = 500;

// changedAt: when the button's action last changed (milliseconds, the clock of `pressedAt`), or
// null while it shows the action it had when it appeared. clicks: the event's click count (0 for
// a press by keyboard).
export function takesPress({ changedAt, pressedAt, clicks }) {
  if (clicks > 1) return false;
  if (changedAt == null) return true;
  const since = pressedAt - changedAt;
  // A clock set back makes `since` negative: that is no press right after a change.
  return since < 0 || since >= SETTLE_MS;
}
