import { expect, test } from 'vitest';
import { progressReporter } from './update-progress.js';

const started = (contentLength) => ({ event: 'Started', data: { contentLength } });
const progress = (chunkLength) => ({ event: 'Progress', data: { chunkLength } });
const FINISHED = { event: 'Finished' };

test.each([
  { name: 'with a content length', events: [started(400), progress(100), progress(200), progress(100), FINISHED], reports: [0, 0.25, 0.75, 1, 1] },
  { name: 'without a content length', events: [started(null), progress(100), progress(100), FINISHED], reports: [null, null, null, 1] },
  { name: 'with the length left out', events: [{ event: 'Started', data: {} }, progress(100), FINISHED], reports: [null, null, 1] },
  { name: 'with a zero length', events: [started(0), progress(10), FINISHED], reports: [null, null, 1] },
  { name: 'with more bytes than announced', events: [started(100), progress(80), progress(80), FINISHED], reports: [0, 0.8, 1, 1] },
  { name: 'with progress before the start', events: [progress(50), started(100), progress(50)], reports: [null, 0, 1] },
  { name: 'with unreadable lengths', events: [started('100'), progress(-5), started(100), progress(Number.NaN), progress(20)], reports: [null, null, 0, 0, 0.2] },
  { name: 'with only the finish', events: [FINISHED], reports: [1] },
  { name: 'with an unknown event', events: [{ event: 'Paused' }, {}], reports: [] },
])('progress $name', ({ events, reports }) => {
  const seen = [];
  const onEvent = progressReporter((fraction) => seen.push(fraction));
  for (const event of events) onEvent(event);
  expect(seen).toEqual(reports);
});
