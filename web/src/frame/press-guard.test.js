import { expect, test } from 'vitest';
import { SETTLE_MS, takesPress } from './press-guard.js';

test.each([
  { name: 'a button that never changed', changedAt: null, pressedAt: 5, clicks: 1, takes: true },
  { name: 'a press by keyboard', changedAt: null, pressedAt: 5, clicks: 0, takes: true },
  { name: 'the second click of a double click', changedAt: null, pressedAt: 5, clicks: 2, takes: false },
  { name: 'the third click of a triple click', changedAt: null, pressedAt: 5, clicks: 3, takes: false },
  { name: 'a press at the moment of the change', changedAt: 1000, pressedAt: 1000, clicks: 1, takes: false },
  { name: 'a press just inside the interval', changedAt: 1000, pressedAt: 1000 + SETTLE_MS - 1, clicks: 1, takes: false },
  { name: 'a press once the interval has passed', changedAt: 1000, pressedAt: 1000 + SETTLE_MS, clicks: 1, takes: true },
  { name: 'a keyboard press right after the change', changedAt: 1000, pressedAt: 1100, clicks: 0, takes: false },
  { name: 'a double click long after the change', changedAt: 1000, pressedAt: 9000, clicks: 2, takes: false },
  { name: 'a press after the clock was set back', changedAt: 1000, pressedAt: 400, clicks: 1, takes: true },
])('$name: takes the press $takes', ({ changedAt, pressedAt, clicks, takes }) => {
  expect(takesPress({ changedAt, pressedAt, clicks })).toBe(takes);
});
