// Whether a primary button takes a press. Players double-click, and a press must land on what the
// player aimed at and saw:
// - A press soon after another at the same spot continues what that one began: when a different
//   button is there by then (the card under the pointer went and the next one slid into its
//   place, or a new screen put a button there), the press was not aimed at it and starts nothing.
// - A button whose action changed (Play of a game whose files are gone turns into Install a moment
//   after the first press) takes no press for about a double-click interval after the change.
// - The clicks of one run (the engine counts them: 1, 2, 3, ... from the system's double-click
//   time and distance) start one action at most: once a click of the run has acted, the rest
//   start nothing; until then, the first click that the rules above let through acts, whatever
//   its count, so that a click swallowed by the settle does not swallow the next one too.
// Presses by keyboard (a click count of 0) go to the button that has the focus: only the settle
// holds them.

// A little above the usual double-click intervals (GTK's default is 400 ms, Windows' 500 ms).
export const SETTLE_MS = 500;
// The usual double-click distance (GTK's default): presses this close count as one spot.
export const SAME_SPOT_PX = 5;

// changedAt: when the button's action last changed, or null while it shows the action it had when
// it appeared; at: the moment of the press (the same clock).
function settled(changedAt, at) {
  if (changedAt == null) return true;
  const since = at - changedAt;
  // A clock set back makes `since` negative: that is no press right after a change.
  return since < 0 || since >= SETTLE_MS;
}

const within = (earlier, later) => later - earlier >= 0 && later - earlier < SETTLE_MS;

// What a press is aimed at. previous: the press before it ({ at, x, y, aim }, or null); press:
// { at, x, y, target }. A press at the spot of the one before, within the settle, keeps that
// one's aim; any other is aimed at what it landed on.
export function aimOf(previous, press) {
  if (!previous || !within(previous.at, press.at)) return press.target;
  const distance = Math.hypot(press.x - previous.x, press.y - previous.y);
  return distance <= SAME_SPOT_PX ? previous.aim : press.target;
}

// One press of a button. memory: what the button keeps between presses ({ lastClickAt,
// runActed }; start with NO_PRESSES). press: { at, clicks (the event's click count, 0 by
// keyboard), changedAt, aimedElsewhere (the press continues presses that began on something
// else) }. Gives whether the press acts, and the button's memory after it.
export const NO_PRESSES = { lastClickAt: null, runActed: false };

export function pressOutcome(memory, press) {
  if (press.clicks <= 0) return { takes: settled(press.changedAt, press.at), memory };
  // A count above 1 continues the run, unless this button had no click of it just before (the
  // run's first clicks went to a disabled button, or to another one).
  const sameRun = press.clicks > 1 && memory.lastClickAt != null && within(memory.lastClickAt, press.at);
  const runActed = sameRun && memory.runActed;
  const takes = !press.aimedElsewhere && !runActed && settled(press.changedAt, press.at);
  return { takes, memory: { lastClickAt: press.at, runActed: runActed || takes } };
}
