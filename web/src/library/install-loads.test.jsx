// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { deferredInvoke } from '../../test/deferred-invoke.js';
import { usePlaytimePoll } from './install-loads.js';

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
