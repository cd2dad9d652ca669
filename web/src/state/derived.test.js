import { describe, expect, test } from 'vitest';
import { activeFreeAccess, effectiveEntitlementsFor, freeIdsFor, showSignInFor } from './derived.js';

describe('free access', () => {
  test('is off for a signed-out player', () => {
    expect(activeFreeAccess({ on: true, endsAt: null }, null)).toEqual({ on: false, endsAt: null });
    expect(activeFreeAccess({ on: true, endsAt: null }, { username: 'a' })).toEqual({ on: true, endsAt: null });
  });

  test.each([
    { name: 'not in force', inForce: false, owned: {}, ids: [] },
    { name: 'nothing owned', inForce: true, owned: {}, ids: ['qhr', 'ballotwright', 'boardroom-gambit', 'tower-field'] },
    { name: 'one game owned', inForce: true, owned: { 'qhr-client': 'owned' }, ids: ['ballotwright', 'boardroom-gambit', 'tower-field'] },
    { name: 'a value other than owned', inForce: true, owned: { 'tower-field': 'refunded' }, ids: ['qhr', 'ballotwright', 'boardroom-gambit', 'tower-field'] },
  ])('opens the paid games: $name', ({ inForce, owned, ids }) => {
    expect(freeIdsFor(inForce, owned)).toEqual(ids);
  });

  test('marks the first entitlement of each opened product owned, leaving the map alone otherwise', () => {
    const owned = { almanac: 'owned' };
    expect(effectiveEntitlementsFor(owned, [])).toBe(owned);
    expect(effectiveEntitlementsFor(owned, ['qhr', 'ballotwright', 'tower-field'])).toEqual({
      almanac: 'owned', 'qhr-singleplayer': 'owned', 'tower-field': 'owned',
    });
    expect(owned).toEqual({ almanac: 'owned' });
  });
});

test.each([
  { loaded: false, session: null, guest: false, shown: false },
  { loaded: true, session: null, guest: false, shown: true },
  { loaded: true, session: null, guest: true, shown: false },
  { loaded: true, session: { username: 'a' }, guest: false, shown: false },
])('sign-in screen with loaded $loaded, session $session, guest $guest: $shown', ({ loaded, session, guest, shown }) => {
  expect(showSignInFor(loaded, session, guest)).toBe(shown);
});
