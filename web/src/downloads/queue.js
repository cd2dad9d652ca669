// The download queue: plain entries (state/queue-entries.js) in the order they were added,
// changed only through new lists so that answers arriving in any order each touch only their own
// entry.
import { activeEntryFor, isActive } from '../state/queue-entries.js';

export function nextDownload(queue) {
  if (queue.some((entry) => entry.status === 'running')) return null;
  return queue.find((entry) => entry.status === 'queued')?.id ?? null;
}

export function remainingSeconds(entry) {
  if (!entry.total || !(entry.speed > 0)) return null;
  return Math.max(0, entry.total - entry.downloaded) / entry.speed;
}

// Smoothed speed: the first sample only sets the clock, later ones blend 0.7 old + 0.3 new.
export function applyProgress(entry, downloaded, total, now) {
  let speed = entry.speed;
  if (entry.sampleAt != null && now > entry.sampleAt && downloaded >= entry.downloaded) {
    const sample = ((downloaded - entry.downloaded) * 1000) / (now - entry.sampleAt);
    speed = speed == null ? sample : 0.7 * speed + 0.3 * sample;
  }
  return { ...entry, downloaded, total: total ?? null, speed, sampleAt: now };
}

// Applies one install-progress payload to the running entry of its product.
export function progressQueue(queue, payload, now) {
  if (!payload || typeof payload !== 'object') return queue;
  let changed = false;
  const next = queue.map((entry) => {
    if (entry.id !== payload.productId || entry.status !== 'running') return entry;
    changed = true;
    return applyProgress(entry, payload.downloaded, payload.total, now);
  });
  return changed ? next : queue;
}

// Appends an entry unless the product already has an active one; finished entries of the
// product make way for the new one.
export function enqueue(queue, entry) {
  if (activeEntryFor(queue, entry.id)) return queue;
  return [...queue.filter((other) => other.id !== entry.id), entry];
}

export function updateEntry(queue, id, change) {
  return queue.map((entry) => (entry.id === id ? { ...entry, ...change } : entry));
}

export function cancelEntry(queue, id) {
  return queue.filter((entry) => !(entry.id === id && entry.status === 'queued'));
}

export function clearFinished(queue) {
  return queue.filter(isActive);
}
