// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { SessionEnded } from './providers.js';
import { useStartupLoad } from './startup-load.js';

afterEach(cleanup);

const setters = () => ({ setSession: vi.fn(), setEntitlements: vi.fn(), setEntitlementsFailed: vi.fn(), setPurchasesUnknown: vi.fn(), setLoaded: vi.fn(), onSessionRead: vi.fn() });
const ADA = { username: 'ada' };

test.each([
  {
    name: 'a session with the platform\u2019s purchases',
    getSession: async () => ADA,
    loadEntitlements: async () => ({ entitlements: { a: 'owned' }, answered: true }),
    shown: [ADA, { a: 'owned' }, false, false],
  },
  {
    name: 'a session whose purchases the platform did not give: marked to be asked again',
    getSession: async () => ADA,
    loadEntitlements: async () => ({ entitlements: { stored: 'owned' }, answered: false }),
    shown: [ADA, { stored: 'owned' }, true, false],
  },
  {
    name: 'a session whose purchases nobody knows: nothing stored stands in, and none is shown as owned',
    getSession: async () => ADA,
    loadEntitlements: async () => ({ entitlements: null, answered: false }),
    shown: [ADA, {}, true, true],
  },
  {
    name: 'no session: nothing to ask again',
    getSession: async () => null,
    loadEntitlements: async () => ({ entitlements: {}, answered: false }),
    shown: [null, {}, false, false],
  },
  {
    // The page never stays on its loading line.
    name: 'a session that cannot be read, which counts as signed out',
    getSession: async () => { throw new Error('The session file is not valid JSON.'); },
    loadEntitlements: async () => ({ entitlements: { a: 'owned' }, answered: true }),
    shown: [null, { a: 'owned' }, false, false],
  },
  {
    name: 'a session that the entitlements request ended, though it was read',
    getSession: async () => ADA,
    loadEntitlements: async () => { throw new SessionEnded('Your Rozavudi session expired. Sign in again.'); },
    shown: [null, {}, false, false],
  },
])('$name', async ({ getSession, loadEntitlements, shown }) => {
  const set = setters();
  renderHook(() => useStartupLoad({ getSession, loadEntitlements }, set));
  await act(async () => {});
  const [session, entitlements, failed, unknown] = shown;
  const calls = [set.setSession, set.setEntitlements, set.setEntitlementsFailed, set.setPurchasesUnknown, set.setLoaded].map((setter) => setter.mock.calls);
  expect(calls).toEqual([[[session]], [[entitlements]], [[failed]], [[unknown]], [[true]]]);
});

test('the session is handed on as soon as it is read, before the entitlements answer', async () => {
  const set = setters();
  renderHook(() => useStartupLoad({ getSession: async () => ADA, loadEntitlements: () => new Promise(() => {}) }, set));
  await act(async () => {});
  expect(set.onSessionRead.mock.calls).toEqual([[ADA]]);
  expect(set.setLoaded).not.toHaveBeenCalled();
});
