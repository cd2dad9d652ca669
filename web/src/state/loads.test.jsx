// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { usePatchNotes, usePlaytimePoll, useStartupLoad } from './loads.js';
import { SessionEnded } from './providers.js';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// A command wrapper whose answers the test hands out, in any order.
function deferredInvoke() {
  const calls = [];
  const invoke = vi.fn((name, args) => new Promise((resolve, reject) => calls.push({ name, args, resolve, reject })));
  return { invoke, calls };
}

test('the play-time poll applies only the answer of its latest request', async () => {
  // The poll's own five seconds must not add a request while the test runs, however slowly.
  vi.useFakeTimers();
  const { invoke, calls } = deferredInvoke();
  const setPlaytimes = vi.fn();
  const { unmount } = renderHook(() => usePlaytimePoll(true, invoke, setPlaytimes));
  act(() => window.dispatchEvent(new Event('focus')));
  expect(calls).toHaveLength(2);
  await act(async () => calls[1].resolve({ qhr: { milliseconds: 2 } }));
  await act(async () => calls[0].resolve({ qhr: { milliseconds: 1 } }));
  expect(setPlaytimes.mock.calls).toEqual([[{ qhr: { milliseconds: 2 } }]]);
  unmount();
  act(() => window.dispatchEvent(new Event('focus')));
  expect(calls).toHaveLength(2);
});

test('the play-time poll asks every five seconds, and never outside the shell', () => {
  vi.useFakeTimers();
  const { invoke, calls } = deferredInvoke();
  renderHook(() => usePlaytimePoll(true, invoke, () => {}));
  act(() => vi.advanceTimersByTime(10_000));
  expect(calls).toHaveLength(3);
  const outside = deferredInvoke();
  renderHook(() => usePlaytimePoll(false, outside.invoke, () => {}));
  act(() => vi.advanceTimersByTime(10_000));
  expect(outside.calls).toHaveLength(0);
});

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

test('patch notes are asked once per product, with the limit 3', async () => {
  const { invoke, calls } = deferredInvoke();
  let notes = {};
  const setPatchNotes = vi.fn((update) => { notes = update(notes); });
  const targets = [{ id: 'qhr', notesUrl: 'https://github.com/rozavudi/qhr/releases/tag/v1' }, { id: 'x', notesUrl: null }];
  const { rerender } = renderHook(({ known }) => usePatchNotes(true, targets, known, { invoke, setPatchNotes }), { initialProps: { known: notes } });
  expect(calls.map((call) => [call.name, call.args])).toEqual([['patch_notes', { notesUrl: targets[0].notesUrl, limit: 3 }]]);
  await act(async () => calls[0].resolve([]));
  expect(notes).toEqual({ qhr: [] });
  rerender({ known: notes });
  expect(calls).toHaveLength(1);
});
