// install-progress arrives once per piece the native side reads, which on a fast line is hundreds
// of payloads a second. Applied one by one, each would render the whole page; the screen shows one
// state per animation frame anyway. So payloads are collected with the time each arrived and
// handed over together once per frame, where each is still applied on its own at its own time:
// the speed is smoothed per payload, exactly as if each had been applied as it arrived.
import { useEffect, useState } from 'react';
import { progressQueue } from './queue.js';

// While no frame comes (a hidden window draws none), payloads are handed over anyway once the
// oldest has waited this long, so that they neither pile up nor reach the queue long after the
// install ended.
export const LONGEST_WAIT_MS = 250;

// flush(batch) receives [{ payload, now }] in arrival order. Returns add(payload), which also has
// drop() to forget what has not been handed over yet.
export function collectPerFrame(flush, { requestFrame = (run) => requestAnimationFrame(run), now = Date.now } = {}) {
  let pending = [];
  let frameRequested = false;
  const handOver = () => {
    if (pending.length === 0) return;
    const batch = pending;
    pending = [];
    flush(batch);
  };
  const add = (payload) => {
    const arrived = now();
    pending.push({ payload, now: arrived });
    if (arrived - pending[0].now >= LONGEST_WAIT_MS) {
      handOver();
      return;
    }
    if (frameRequested) return;
    frameRequested = true;
    requestFrame(() => {
      frameRequested = false;
      handOver();
    });
  };
  add.drop = () => {
    pending = [];
  };
  return add;
}

export function applyProgressBatch(queue, batch) {
  return batch.reduce((current, { payload, now }) => progressQueue(current, payload, now), queue);
}

// The download queue's install-progress handler: payloads reach `setQueue` at most once per frame.
export function useProgressPerFrame(setQueue) {
  const [add] = useState(() => collectPerFrame((batch) => setQueue((queue) => applyProgressBatch(queue, batch))));
  useEffect(() => add.drop, [add]);
  return add;
}
