// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { deferredInvoke } from '../../test/deferred-invoke.js';
import { usePatchNotes } from './build-loads.js';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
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
