import { describe, expect, test } from 'vitest';
import { freeAccessInForce, freeAccessOff, freeAccessText, normalizeFreeAccess } from './free-access.js';

describe('normalizeFreeAccess', () => {
  test.each([
    { name: 'on with a readable end', value: { on: true, endsAt: '2026-11-20T20:00:00Z' }, status: { on: true, endsAt: '2026-11-20T20:00:00Z' } },
    { name: 'on without an end', value: { on: true }, status: { on: true, endsAt: null } },
    { name: 'on with an end the parser cannot read', value: { on: true, endsAt: 'next friday-ish' }, status: { on: true, endsAt: null } },
    { name: 'on with a numeric end', value: { on: true, endsAt: 1794528000000 }, status: { on: true, endsAt: null } },
    { name: 'on as the text "true"', value: { on: 'true', endsAt: '2026-11-20T20:00:00Z' }, status: freeAccessOff },
    { name: 'on as 1', value: { on: 1 }, status: freeAccessOff },
    { name: 'off', value: { on: false, endsAt: '2026-11-20T20:00:00Z' }, status: freeAccessOff },
    { name: 'null', value: null, status: freeAccessOff },
    { name: 'a text', value: 'on', status: freeAccessOff },
  ])('$name', ({ value, status }) => {
    expect(normalizeFreeAccess(value)).toEqual(status);
  });
});

describe('freeAccessText', () => {
  const before = Date.parse('2026-06-01T00:00:00Z');
  test.each([
    { name: 'an end in November (standard time)', status: { on: true, endsAt: '2026-11-20T20:00:00Z' }, now: before, text: 'Free until Friday, November 20 at 3:00 PM Eastern' },
    { name: 'an end in July (daylight saving time)', status: { on: true, endsAt: '2026-07-03T16:30:00Z' }, now: before, text: 'Free until Friday, July 3 at 12:30 PM Eastern' },
    { name: 'an end just after midnight Eastern', status: { on: true, endsAt: '2026-11-21T05:05:00Z' }, now: before, text: 'Free until Saturday, November 21 at 12:05 AM Eastern' },
    { name: 'on without an end', status: { on: true, endsAt: null }, now: before, text: 'Free for now' },
    { name: 'off', status: freeAccessOff, now: before, text: null },
    { name: 'an end that has passed', status: { on: true, endsAt: '2026-05-01T00:00:00Z' }, now: before, text: null },
    { name: 'an end exactly now', status: { on: true, endsAt: '2026-06-01T00:00:00Z' }, now: before, text: null },
    { name: 'no status', status: null, now: before, text: null },
  ])('$name', ({ status, now, text }) => {
    expect(freeAccessText(status, now)).toBe(text);
    expect(freeAccessInForce(status, now)).toBe(text !== null);
  });

  test('takes a Date as the current time', () => {
    expect(freeAccessText({ on: true, endsAt: '2026-11-20T20:00:00Z' }, new Date('2026-11-21T00:00:00Z'))).toBeNull();
  });
});
