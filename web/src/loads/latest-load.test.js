// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { startRun, useLatestLoad } from './latest-load.js';

afterEach(cleanup);

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const settle = () => act(async () => {});

describe('a run', () => {
  test.each([
    { name: 'an answer while the run lasts', settle: 'resolve', endFirst: false, answers: ['a'], failures: [] },
    { name: 'a failure while the run lasts', settle: 'reject', endFirst: false, answers: [], failures: ['a'] },
    { name: 'an answer after the run ended', settle: 'resolve', endFirst: true, answers: [], failures: [] },
    { name: 'a failure after the run ended', settle: 'reject', endFirst: true, answers: [], failures: [] },
  ])('applies $name only while it is the latest', async ({ settle: how, endFirst, answers, failures }) => {
    const run = startRun();
    const request = deferred();
    const seen = { answers: [], failures: [] };
    run.apply(request.promise, (value) => seen.answers.push(value), (failure) => seen.failures.push(failure));
    if (endFirst) run.end();
    request[how]('a');
    await settle();
    expect(seen).toEqual({ answers, failures });
  });

  test('that asks again applies only the answer of its newest request, whatever the order', async () => {
    const run = startRun();
    const [first, second, third] = [deferred(), deferred(), deferred()];
    const seen = [];
    run.applyNewest(first.promise, (value) => seen.push(value));
    run.applyNewest(second.promise, (value) => seen.push(value), (failure) => seen.push(`failed ${failure}`));
    second.resolve('second');
    first.resolve('first');
    await settle();
    run.applyNewest(third.promise, (value) => seen.push(value));
    run.end();
    third.resolve('third');
    await settle();
    expect(seen).toEqual(['second']);
  });

  test('ends a held subscription with it, or at once when the subscription comes after it', async () => {
    const run = startRun();
    const early = vi.fn();
    const late = vi.fn();
    const lateSubscription = deferred();
    run.hold(Promise.resolve(early));
    run.hold(lateSubscription.promise);
    await settle();
    expect(early).not.toHaveBeenCalled();
    run.end();
    expect(early).toHaveBeenCalledTimes(1);
    lateSubscription.resolve(late);
    await settle();
    expect(late).toHaveBeenCalledTimes(1);
  });
});

test('new inputs end the run before them, with its cleanup; so does the removal', async () => {
  const requests = [];
  const applied = [];
  const cleanups = [];
  const { rerender, unmount } = renderHook(
    ({ input }) =>
      useLatestLoad(
        (run) => {
          const request = deferred();
          requests.push(request);
          run.apply(request.promise, (value) => applied.push(`${input}:${value}`));
          return () => cleanups.push(input);
        },
        [input],
      ),
    { initialProps: { input: 'a' } },
  );
  rerender({ input: 'a' });
  rerender({ input: 'b' });
  expect([requests.length, cleanups]).toEqual([2, ['a']]);
  requests[0].resolve('late');
  requests[1].resolve('now');
  await settle();
  expect(applied).toEqual(['b:now']);
  unmount();
  expect(cleanups).toEqual(['a', 'b']);
});

test('a new rerun value starts a run as a new input does, and an unchanged one none', () => {
  const runs = [];
  const { rerender } = renderHook(
    ({ input, retries }) => useLatestLoad(() => { runs.push(input); }, [input], [retries]),
    { initialProps: { input: 'a', retries: 0 } },
  );
  rerender({ input: 'a', retries: 0 });
  rerender({ input: 'a', retries: 1 });
  rerender({ input: 'b', retries: 1 });
  expect(runs).toEqual(['a', 'a', 'b']);
});
