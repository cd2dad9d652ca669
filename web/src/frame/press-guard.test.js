import { describe, expect, test } from 'vitest';
import { NO_PRESSES, SETTLE_MS, actionChanged, aimPress, pressOutcome } from './press-guard.js';

// The presses of one button in turn: [at, clicks] with the click count of the event (0 by
// keyboard), against a button that settles from `changedAt` (null: never). Gives which presses
// acted.
function acted({ changedAt = null, presses }) {
  let memory = NO_PRESSES;
  return presses.map(([at, clicks]) => {
    const outcome = pressOutcome(memory, { at, clicks, changedAt });
    memory = outcome.memory;
    return outcome.takes;
  });
}

describe('pressOutcome', () => {
  test.each([
    { name: 'single clicks of a button that never changed', presses: [[5, 1], [2000, 1]], takes: [true, true] },
    { name: 'presses by keyboard', presses: [[5, 0], [100, 0]], takes: [true, true] },
    { name: 'a double click', presses: [[5, 1], [255, 2]], takes: [true, false] },
    { name: 'a triple click', presses: [[5, 1], [255, 2], [505, 3]], takes: [true, false, false] },
    { name: 'a press at the moment of the change', changedAt: 1000, presses: [[1000, 1]], takes: [false] },
    { name: 'a press just inside the settle', changedAt: 1000, presses: [[1000 + SETTLE_MS - 1, 1]], takes: [false] },
    { name: 'a press once the settle has passed', changedAt: 1000, presses: [[1000 + SETTLE_MS, 1]], takes: [true] },
    { name: 'a keyboard press right after the change', changedAt: 1000, presses: [[1100, 0]], takes: [false] },
    { name: 'a press after the clock was set back', changedAt: 1000, presses: [[400, 1]], takes: [true] },
    // Installing 99% turns into Play at 1000; the player clicks on, 300 ms apart.
    { name: 'clicks at +300, +600 and +900 ms after the change', changedAt: 1000, presses: [[1300, 1], [1600, 2], [1900, 3]], takes: [false, true, false] },
    { name: 'clicks at +300 and +600 ms after the change', changedAt: 1000, presses: [[1300, 1], [1600, 2]], takes: [false, true] },
    { name: 'clicks at +450 and +700 ms after the change', changedAt: 1000, presses: [[1450, 1], [1700, 2]], takes: [false, true] },
    { name: 'a double click inside the settle', changedAt: 1000, presses: [[1100, 1], [1350, 2]], takes: [false, false] },
    // Play acted, then turned into Install under the pointer before the second click.
    { name: 'a double click whose first click changed the action', changedAt: 1100, presses: [[1000, 1], [1250, 2], [1700, 3]], takes: [true, false, false] },
    // The run's first clicks went to the button while it was disabled: this one saw none of them.
    { name: 'a run that began while the button was disabled', presses: [[5, 1], [3000, 3], [3300, 4]], takes: [true, true, false] },
    { name: 'a count above 1 long after the last click', presses: [[5, 1], [2000, 2]], takes: [true, true] },
    { name: 'a keyboard press between the clicks of a run', presses: [[5, 1], [100, 0], [255, 2]], takes: [true, true, false] },
  ])('$name: $takes', ({ changedAt, presses, takes }) => {
    expect(acted({ changedAt, presses })).toEqual(takes);
  });

});

describe('actionChanged', () => {
  // The button's action changes at 10_000; `acted`: when a press of it last acted.
  test.each([
    { name: 'no press ever acted: it changed by itself', acted: null, from: null },
    { name: 'the press that acted just before caused it', acted: 10_000 - 120, from: 10_000 },
    { name: 'a press at the moment of the change', acted: 10_000, from: 10_000 },
    { name: 'the last press acted an interval before', acted: 10_000 - SETTLE_MS, from: null },
    // An install started long ago, its Play appears now.
    { name: 'the last press acted long before', acted: 10_000 - 60_000, from: null },
    { name: 'a press after the change (clock set back)', acted: 10_000 + 50, from: null },
  ])('$name: settles from $from', ({ acted: actedAt, from }) => {
    const change = actionChanged({ ...NO_PRESSES, actedAt }, 10_000);
    expect(change.changedAt).toBe(from);
    expect(change.memory.actedAt).toBe(null);
  });

  // A button's presses and the change of its action, in turn: ['press', at, clicks] or
  // ['change', at]. Gives which presses acted.
  function pressesAcross(events) {
    let memory = NO_PRESSES;
    let changedAt = null;
    const takes = [];
    for (const [kind, at, clicks] of events) {
      if (kind === 'change') {
        ({ changedAt, memory } = actionChanged(memory, at));
        continue;
      }
      const outcome = pressOutcome(memory, { at, clicks, changedAt });
      memory = outcome.memory;
      takes.push(outcome.takes);
    }
    return takes;
  }
  test.each([
    // Play of a game whose files are gone: the launch fails and the button reads Install.
    { name: 'a second click after the press that changed the button', events: [['press', 1000, 1], ['change', 1150], ['press', 1450, 1]], takes: [true, false] },
    { name: 'a key pressed again after the press that changed the button', events: [['press', 1000, 0], ['change', 1150], ['press', 1300, 0]], takes: [true, false] },
    { name: 'a click once that settle has passed', events: [['press', 1000, 1], ['change', 1150], ['press', 1650, 1]], takes: [true, true] },
    // A story switched by its index, a finished install, "Checking..." turning into Install.
    { name: 'a click 120 ms after the button changed by itself', events: [['change', 1000], ['press', 1120, 1]], takes: [true] },
    { name: 'a key 100 ms after the button changed by itself', events: [['change', 1000], ['press', 1100, 0]], takes: [true] },
    { name: 'a click 350 ms after an install started long before', events: [['press', 1000, 1], ['change', 1010], ['change', 60_000], ['press', 60_350, 1]], takes: [true, true] },
    // Install turns "Installing..." at once, and a small game's Play comes 0.3 s after the press.
    { name: 'a click on the Play of an install that ended at once', events: [['press', 1000, 1], ['change', 1010], ['change', 1300], ['press', 1420, 1]], takes: [true, true] },
  ])('$name: $takes', ({ events, takes }) => {
    expect(pressesAcross(events)).toEqual(takes);
  });
});

describe('aimPress', () => {
  // Boardroom Gambit's Play as the first press found it: 56x32 at (100, 200).
  const box = { left: 100, top: 200, right: 156, bottom: 232 };
  const aim = { at: 1000, control: 'Play Boardroom Gambit', box };
  const press = (at, x, y, control) => ({ at, x, y, control, box: control == null ? null : { left: x - 10, top: y - 10, right: x + 10, bottom: y + 10 } });
  test.each([
    { name: 'the first press', aim: null, press: press(1000, 128, 216, 'Play Boardroom Gambit'), elsewhere: false, kept: false },
    { name: 'a second press on the same control', aim, press: press(1250, 128, 216, 'Play Boardroom Gambit'), elsewhere: false, kept: true },
    { name: 'a second press where the next Play slid in', aim, press: press(1250, 128, 216, 'Play Tower Field'), elsewhere: true, kept: true },
    // A fast double click drifts: still inside the first press's button.
    { name: 'a press 6 px aside on what slid in', aim, press: press(1250, 134, 216, 'Play Tower Field'), elsewhere: true, kept: true },
    { name: 'a press 10 px aside and down on what slid in', aim, press: press(1250, 138, 222, 'Play Tower Field'), elsewhere: true, kept: true },
    { name: "a press on the box's very corner", aim, press: press(1250, 156, 232, 'Play Tower Field'), elsewhere: true, kept: true },
    { name: 'a press just outside the box', aim, press: press(1250, 157, 216, 'Play Tower Field'), elsewhere: false, kept: false },
    // Two Installs side by side, pressed 0.1 s apart.
    { name: 'a press on another control elsewhere', aim, press: press(1100, 300, 216, 'Install Tower Field'), elsewhere: false, kept: false },
    { name: 'a press on no control where the button was', aim, press: press(1250, 128, 216, null), elsewhere: false, kept: true },
    { name: 'a press just inside the interval', aim, press: press(1000 + SETTLE_MS - 1, 128, 216, 'Play Tower Field'), elsewhere: true, kept: true },
    { name: 'a press once the interval has passed', aim, press: press(1000 + SETTLE_MS, 128, 216, 'Play Tower Field'), elsewhere: false, kept: false },
    { name: 'a press after the clock was set back', aim, press: press(900, 128, 216, 'Play Tower Field'), elsewhere: false, kept: false },
  ])('$name: aimed elsewhere $elsewhere', ({ aim: before, press: now, elsewhere, kept }) => {
    const outcome = aimPress(before, now);
    expect(outcome.aimedElsewhere).toBe(elsewhere);
    const fresh = now.control == null ? null : { at: now.at, control: now.control, box: now.box };
    expect(outcome.aim).toEqual(kept ? before : fresh);
  });

  // A player keeps clicking, 450 ms apart, on the Play that slid in after the first click.
  test('the aim lasts one interval from the press that set it, not from the latest', () => {
    let current = null;
    const clicks = [
      press(1000, 128, 216, 'Play Boardroom Gambit'),
      press(1450, 128, 216, 'Play Tower Field'),
      press(1900, 128, 216, 'Play Tower Field'),
      press(2350, 128, 216, 'Play Tower Field'),
    ].map((next) => {
      const outcome = aimPress(current, next);
      current = outcome.aim;
      return outcome.aimedElsewhere;
    });
    expect(clicks).toEqual([false, true, false, false]);
  });
});
