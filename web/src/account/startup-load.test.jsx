// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { SessionEnded } from './providers.js';
import { useStartupLoad } from './startup-load.js';

afterEach(cleanup);

test('a session that cannot be read counts as signed out, so loading ends', async () => {
  const set = { setSession: vi.fn(), setEntitlements: vi.fn(), setLoaded: vi.fn() };
  const provider = { getSession: async () => { throw new Error('The session file is not valid JSON.'); }, getEntitlements: async () => ({ a: 'owned' }) };
  renderHook(() => useStartupLoad(provider, set));
  await act(async () => {});
  expect(set.setSession).toHaveBeenCalledWith(null);
  expect(set.setEntitlements).toHaveBeenCalledWith({ a: 'owned' });
  expect(set.setLoaded).toHaveBeenCalledWith(true);
});

test('a session that the entitlements request ended is not shown, though it was read', async () => {
  const set = { setSession: vi.fn(), setEntitlements: vi.fn(), setLoaded: vi.fn() };
  const provider = {
    getSession: async () => ({ username: 'ada' }),
    getEntitlements: async () => { throw new SessionEnded('Your Rozavudi session expired. Sign in again.'); },
  };
  renderHook(() => useStartupLoad(provider, set));
  await act(async () => {});
  expect([set.setSession.mock.calls, set.setEntitlements.mock.calls, set.setLoaded.mock.calls]).toEqual([[[null]], [[{}]], [[true]]]);
});
