import { describe, expect, test } from 'vitest';
import { NO_PRESSES, SAME_SPOT_PX, SETTLE_MS, aimOf, pressOutcome } from './press-guard.js';

// The presses of one button in turn: [at, clicks] with the click count of the event (0 by
// keyboard), against a button whose action last changed at `changedAt` (null: never). Gives
// which presses acted.
function acted({ changedAt = null, presses, aimedElsewhere = false }) {
  let memory = NO_PRESSES;
  return presses.map(([at, clicks]) => {
    const outcome = pressOutcome(memory, { at, clicks, changedAt, aimedElsewhere });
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

  test('a click aimed at something else never acts; a keyboard press is aimed where the focus is', () => {
    expect(acted({ presses: [[5, 1], [255, 2], [2000, 1]], aimedElsewhere: true })).toEqual([false, false, false]);
    expect(acted({ presses: [[5, 0]], aimedElsewhere: true })).toEqual([true]);
  });
});

describe('aimOf', () => {
  const first = { at: 1000, x: 100, y: 200, aim: 'Boardroom Gambit' };
  test.each([
    { name: 'the first press', previous: null, press: { at: 1000, x: 100, y: 200 }, aim: 'landed' },
    { name: 'a second press at the same spot', previous: first, press: { at: 1350, x: 100, y: 200 }, aim: 'Boardroom Gambit' },
    { name: 'a press that moved a little', previous: first, press: { at: 1350, x: 103, y: 204 }, aim: 'Boardroom Gambit' },
    { name: 'a press that moved further', previous: first, press: { at: 1350, x: 100 + SAME_SPOT_PX + 1, y: 200 }, aim: 'landed' },
    { name: 'a press once the settle has passed', previous: first, press: { at: 1000 + SETTLE_MS, x: 100, y: 200 }, aim: 'landed' },
    { name: 'a press after the clock was set back', previous: first, press: { at: 900, x: 100, y: 200 }, aim: 'landed' },
  ])('$name is aimed at $aim', ({ previous, press, aim }) => {
    expect(aimOf(previous, { ...press, target: 'landed' })).toBe(aim);
  });
});
