// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { usePatchNotes, usePlaytimePoll } from './build-loads.js';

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

test('patch notes are asked once per product, with the limit 3', async () => {
  const { invoke, calls } = deferredInvoke();
  let notes = {};
  const setPatchNotes = vi.fn((update) => { notes = update(notes); });
  const targets = [{ id: 'qhr', notesUrl: 'https://github.com/rozavudi/qhr/releases/tag/v1' }, { id: 'x', notesUrl: null }];
  const { rerender } = renderHook(({ known }) => usePatchNotes(true, targets, known, 0, { invoke, setPatchNotes, setNotesFailed: () => {} }), { initialProps: { known: notes } });
  expect(calls.map((call) => [call.name, call.args])).toEqual([['patch_notes', { notesUrl: targets[0].notesUrl, limit: 3 }]]);
  await act(async () => calls[0].resolve([]));
  expect(notes).toEqual({ qhr: [] });
  rerender({ known: notes });
  expect(calls).toHaveLength(1);
});

test('a patch-notes request that failed is marked until it is asked again and answers', async () => {
  const { invoke, calls } = deferredInvoke();
  let notes = {};
  let failed = {};
  const setPatchNotes = (update) => { notes = update(notes); };
  const setNotesFailed = (update) => { failed = update(failed); };
  const targets = [{ id: 'qhr', notesUrl: 'https://github.com/rozavudi/qhr/releases/tag/v1' }];
  const { rerender } = renderHook(({ retries }) => usePatchNotes(true, targets, notes, retries, { invoke, setPatchNotes, setNotesFailed }), {
    initialProps: { retries: 0 },
  });
  await act(async () => calls[0].reject('Could not reach the release notes: Could not connect to server'));
  expect(failed).toEqual({ qhr: true });
  expect(notes).toEqual({});
  rerender({ retries: 1 });
  expect(calls).toHaveLength(2);
  await act(async () => calls[1].resolve([{ version: '1', publishedAt: null, body: 'Fixed.' }]));
  expect(notes).toEqual({ qhr: [{ version: '1', publishedAt: null, body: 'Fixed.' }] });
  expect(failed).toEqual({});
});
