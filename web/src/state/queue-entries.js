// The entries of the download queue (`queue`), which the Downloads screen keeps and every screen
// reads: a product's install under way, its progress, the downloads still to come.

export function newQueueEntry(id, title, kind, version, channel = 'full') {
  return {
    id,
    title,
    kind,
    version,
    channel: channel ?? 'full',
    status: 'queued',
    downloaded: 0,
    total: null,
    speed: null,
    sampleAt: null,
    error: null,
    finishedAt: null,
  };
}

export const isActive = (entry) => entry.status === 'queued' || entry.status === 'running';
export const isFinished = (entry) => entry.status === 'done' || entry.status === 'failed';

export function activeDownloads(queue) {
  return queue.filter(isActive);
}

export function activeEntryFor(queue, id) {
  return queue.find((entry) => entry.id === id && isActive(entry)) ?? null;
}

export function downloadFraction(entry) {
  if (entry.total == null || !(entry.total > 0)) return null;
  return Math.min(1, entry.downloaded / entry.total);
}

// The products with an active entry, each with the fraction downloaded (null while unknown): what
// the product rows read of the queue.
export function downloadsUnderWay(queue) {
  return Object.fromEntries(activeDownloads(queue).map((entry) => [entry.id, downloadFraction(entry)]));
}
