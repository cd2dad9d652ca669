import { describe, expect, test } from 'vitest';
import { applyProgressBatch, collectPerFrame, LONGEST_WAIT_MS } from './progress-frames.js';
import { applyProgress } from './queue.js';
import { newQueueEntry } from '../state/queue-entries.js';

// A page whose frames and clock the test moves by hand.
function page() {
  const frames = [];
  const flushed = [];
  let clock = 10_000;
  const add = collectPerFrame((batch) => flushed.push(batch), {
    requestFrame: (run) => frames.push(run),
    now: () => clock,
  });
  return {
    add,
    flushed,
    frames,
    at(time) {
      clock = time;
    },
    drawFrame() {
      frames.splice(0).forEach((run) => run());
    },
  };
}

const payload = (downloaded) => ({ productId: 'a', downloaded, total: 10_000 });

describe('collectPerFrame', () => {
  test('hands over everything that arrived before a frame once, in order, each with its arrival time', () => {
    const p = page();
    p.at(10_000);
    p.add(payload(1));
    p.at(10_004);
    p.add(payload(2));
    p.add(payload(3));
    expect(p.frames).toHaveLength(1);
    expect(p.flushed).toEqual([]);
    p.drawFrame();
    expect(p.flushed).toEqual([[
      { payload: payload(1), now: 10_000 },
      { payload: payload(2), now: 10_004 },
      { payload: payload(3), now: 10_004 },
    ]]);
    p.drawFrame();
    expect(p.flushed).toHaveLength(1);
    p.add(payload(4));
    expect(p.frames).toHaveLength(1);
    p.drawFrame();
    expect(p.flushed[1]).toEqual([{ payload: payload(4), now: 10_004 }]);
  });

  test.each([
    { name: 'under the longest wait', waited: LONGEST_WAIT_MS - 1, handedOver: 0 },
    { name: 'at the longest wait', waited: LONGEST_WAIT_MS, handedOver: 3 },
  ])('without frames, a payload arriving $name after the oldest one waiting hands over $handedOver', ({ waited, handedOver }) => {
    const p = page();
    p.at(10_000);
    p.add(payload(1));
    p.add(payload(2));
    p.at(10_000 + waited);
    p.add(payload(3));
    expect(p.flushed.flat()).toHaveLength(handedOver);
    p.drawFrame();
    expect(p.flushed.flat()).toHaveLength(3);
  });

  test('drop forgets what was not handed over', () => {
    const p = page();
    p.add(payload(1));
    p.add.drop();
    p.drawFrame();
    expect(p.flushed).toEqual([]);
  });
});

describe('applyProgressBatch', () => {
  const running = [{ ...newQueueEntry('a', 'Game a', 'install', '1.0.0'), status: 'running' }, newQueueEntry('b', 'Game b', 'install', '1.0.0')];
  const batch = [
    { payload: { productId: 'a', downloaded: 1000, total: 10_000 }, now: 1000 },
    { payload: { productId: 'b', downloaded: 9000, total: 10_000 }, now: 1500 },
    { payload: { productId: 'a', downloaded: 3000, total: 10_000 }, now: 2000 },
    { payload: { productId: 'a', downloaded: 4000, total: 10_000 }, now: 3000 },
  ];

  test('applies every payload at its own time, as one by one: raw sample speed, then smoothed', () => {
    const [a, b] = applyProgressBatch(running, batch);
    const oneByOne = [[1000, 1000], [3000, 2000], [4000, 3000]].reduce(
      (entry, [downloaded, now]) => applyProgress(entry, downloaded, 10_000, now),
      running[0],
    );
    expect(a).toEqual(oneByOne);
    expect(a.speed).toBeCloseTo(0.7 * 2000 + 0.3 * 1000);
    expect(b).toBe(running[1]);
  });

  test.each([
    { name: 'the first payload sets no speed', count: 1, speed: null },
    { name: 'the second gives the raw sample speed', count: 3, speed: 2000 },
  ])('$name', ({ count, speed }) => {
    expect(applyProgressBatch(running, batch.slice(0, count))[0].speed).toBe(speed);
  });
});
