// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { deferredInvoke } from '../../test/deferred-invoke.js';
import { useInstalledProducts, usePlaytimePoll } from './install-loads.js';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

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

test('what is installed is read again when asked, keeping the desktop apps found in the registry', async () => {
  const { invoke, calls } = deferredInvoke();
  let installs = { 'revaz-avovuvod': { version: '3.0.0', executable: 'C:\\Ballotwright', installedAt: 0 } };
  const setInstalls = (change) => {
    installs = change(installs);
  };
  const { rerender } = renderHook(({ rereads }) => useInstalledProducts(true, rereads, { invoke, setInstalls }), { initialProps: { rereads: 0 } });
  await act(async () => calls[0].resolve({ qhr: { version: '2.10.4', executable: 'q', installedAt: 1 } }));
  expect(Object.keys(installs)).toEqual(['revaz-avovuvod', 'qhr']);
  rerender({ rereads: 1 });
  expect(calls.map((call) => call.name)).toEqual(['installed_products', 'installed_products']);
  // The game's executable went away: the native side no longer lists it.
  await act(async () => calls[1].resolve({}));
  expect(Object.keys(installs)).toEqual(['revaz-avovuvod']);
});
