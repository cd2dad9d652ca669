import { describe, expect, test } from 'vitest';
import { activeDownloads, downloadFraction, newQueueEntry } from '../state/queue-entries.js';
import { applyProgress, cancelEntry, clearFinished, enqueue, nextDownload, progressQueue, remainingSeconds } from './queue.js';

const entry = (id, status, extra = {}) => ({ ...newQueueEntry(id, id, 'install', '1.0.0'), status, ...extra });

describe('queue order', () => {
  test.each([
    { name: 'an empty queue', queue: [], next: null, active: [] },
    { name: 'the first queued entry', queue: [entry('a', 'done'), entry('b', 'queued'), entry('c', 'queued')], next: 'b', active: ['b', 'c'] },
    { name: 'nothing while one runs', queue: [entry('a', 'queued'), entry('b', 'running')], next: null, active: ['a', 'b'] },
    { name: 'nothing when all are finished', queue: [entry('a', 'failed'), entry('b', 'done')], next: null, active: [] },
  ])('$name', ({ queue, next, active }) => {
    expect(nextDownload(queue)).toBe(next);
    expect(activeDownloads(queue).map((item) => item.id)).toEqual(active);
  });

  test('a product with an active entry is not queued twice; finished entries make way', () => {
    const queue = [entry('a', 'running'), entry('b', 'failed')];
    expect(enqueue(queue, entry('a', 'queued'))).toBe(queue);
    expect(enqueue(queue, entry('b', 'queued')).map((item) => [item.id, item.status])).toEqual([['a', 'running'], ['b', 'queued']]);
  });

  test('cancel removes only a queued entry, clearing keeps the active ones', () => {
    const queue = [entry('a', 'running'), entry('b', 'queued'), entry('c', 'done'), entry('d', 'failed')];
    expect(cancelEntry(queue, 'a')).toEqual(queue);
    expect(cancelEntry(queue, 'b').map((item) => item.id)).toEqual(['a', 'c', 'd']);
    expect(clearFinished(queue).map((item) => item.id)).toEqual(['a', 'b']);
  });
});

describe('progress', () => {
  test('the first sample sets no speed, the second the raw speed, later ones are smoothed', () => {
    let item = entry('a', 'running');
    item = applyProgress(item, 1000, 10000, 1000);
    expect([item.downloaded, item.total, item.speed, item.sampleAt]).toEqual([1000, 10000, null, 1000]);
    item = applyProgress(item, 3000, 10000, 2000);
    expect(item.speed).toBe(2000);
    item = applyProgress(item, 4000, 10000, 3000);
    expect(item.speed).toBeCloseTo(0.7 * 2000 + 0.3 * 1000);
  });

  test.each([
    { name: 'a clock that did not move', downloaded: 5000, now: 1000 },
    { name: 'a count that went back', downloaded: 500, now: 2000 },
  ])('$name keeps the speed', ({ downloaded, now }) => {
    const item = { ...entry('a', 'running'), downloaded: 1000, speed: 42, sampleAt: 1000 };
    expect(applyProgress(item, downloaded, null, now).speed).toBe(42);
  });

  test('payloads reach only the running entry of their product', () => {
    const queue = [entry('a', 'queued'), entry('b', 'running')];
    expect(progressQueue(queue, { productId: 'a', downloaded: 5, total: 10 }, 1)).toBe(queue);
    expect(progressQueue(queue, { productId: 'b', downloaded: 5, total: null }, 1)[1]).toMatchObject({ downloaded: 5, total: null });
    expect(progressQueue(queue, null, 1)).toBe(queue);
  });

  test.each([
    { name: 'unknown total', extra: { downloaded: 5, total: null, speed: 10 }, fraction: null, remaining: null },
    { name: 'zero total', extra: { downloaded: 5, total: 0, speed: 10 }, fraction: null, remaining: null },
    { name: 'no speed yet', extra: { downloaded: 5, total: 20, speed: null }, fraction: 0.25, remaining: null },
    { name: 'half way', extra: { downloaded: 10, total: 20, speed: 5 }, fraction: 0.5, remaining: 2 },
    { name: 'more than announced', extra: { downloaded: 30, total: 20, speed: 5 }, fraction: 1, remaining: 0 },
  ])('fraction and remaining time: $name', ({ extra, fraction, remaining }) => {
    const item = entry('a', 'running', extra);
    expect(downloadFraction(item)).toBe(fraction);
    expect(remainingSeconds(item)).toBe(remaining);
  });
});
