// Where a press lands. Players double-click, and a press must land on what the player aimed at
// and saw.
//
// The rule of the page's root, for every control the page draws (press-aim.js applies it):
// - A press that continues a press begun on a control (soon after it, inside the box that control
//   had then) is aimed at that control. When a different control is under it by now (the tile under
//   the pointer went and the next one slid into its place, the next row's Cancel moved up, a new
//   screen put a button there), it starts nothing. The aim lasts one double-click interval from the
//   press that set it, however many presses follow: a player who keeps clicking on what slid in
//   gets it once that interval has passed.
//
// The rules of a primary button (PrimaryButton.jsx), which starts a game's action:
// - When the player's own press changed what the button does (Play of a game whose files are gone
//   turns into Install a moment after the press), it takes no press for a double-click interval
//   after the change. A button that changed by itself (a finished install turning into Play, a story
//   switched by its index, "Checking..." turning into Install) takes the next press at once.
// - The clicks of one run (the engine counts them: 1, 2, 3, ... from the system's double-click
//   time and distance) start one action at most: once a click of the run has acted, the rest
//   start nothing; until then, the first click that the rules above let through acts, whatever
//   its count, so that a click swallowed by the settle does not swallow the next one too.
// Presses by keyboard (a click count of 0) go to the control that has the focus: only the settle
// holds them.

// A little above the usual double-click intervals (GTK's default is 400 ms, Windows' 500 ms).
export const SETTLE_MS = 500;

const within = (earlier, later) => later - earlier >= 0 && later - earlier < SETTLE_MS;

const inside = (box, { x, y }) => x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;

// One pointer press of the page. aim: the aim in force ({ at, control, box }, or null); press:
// { at, x, y, control (the control it landed on, or null), box (that control's box now) }. Gives
// the aim after the press, and whether the press was aimed at a different control than the one
// it landed on (then it starts nothing).
export function aimPress(aim, press) {
  if (aim && within(aim.at, press.at) && inside(aim.box, press)) {
    return { aim, aimedElsewhere: press.control != null && press.control !== aim.control };
  }
  const fresh = press.control == null ? null : { at: press.at, control: press.control, box: press.box };
  return { aim: fresh, aimedElsewhere: false };
}

// changedAt: from when the button settles, or null while it takes every press; at: the moment of
// the press (the same clock).
function settled(changedAt, at) {
  if (changedAt == null) return true;
  const since = at - changedAt;
  // A clock set back makes `since` negative: that is no press right after a change.
  return since < 0 || since >= SETTLE_MS;
}

// What a button keeps between presses: when a press last reached it by pointer, whether a click
// of that run acted, and when a press last acted.
export const NO_PRESSES = { lastClickAt: null, runActed: false, actedAt: null };

// The button's action changed at `at`. Gives from when it settles (`changedAt`: the change
// itself when a press of the button acted just before, as that press caused it; else null, no
// settle) and the button's memory after it: a press causes its button's next change, no later one
// (Install turns "Installing..." at once; its Play comes by itself).
export function actionChanged(memory, at) {
  const caused = memory.actedAt != null && within(memory.actedAt, at);
  return { changedAt: caused ? at : null, memory: { ...memory, actedAt: null } };
}

// One press of a button. memory: as NO_PRESSES; press: { at, clicks (the event's click count, 0
// by keyboard or script), changedAt (actionChanged's at the last change, or null) }. Gives
// whether the press acts, and the button's memory after it.
export function pressOutcome(memory, press) {
  if (press.clicks <= 0) {
    const takes = settled(press.changedAt, press.at);
    return { takes, memory: takes ? { ...memory, actedAt: press.at } : memory };
  }
  // A count above 1 continues the run, unless this button had no click of it just before (the
  // run's first clicks went to a disabled button, or to another one).
  const sameRun = press.clicks > 1 && memory.lastClickAt != null && within(memory.lastClickAt, press.at);
  const runActed = sameRun && memory.runActed;
  const takes = !runActed && settled(press.changedAt, press.at);
  return {
    takes,
    memory: { lastClickAt: press.at, runActed: runActed || takes, actedAt: takes ? press.at : memory.actedAt },
  };
}
