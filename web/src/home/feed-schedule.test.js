// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { FEED_PERIOD, RETRY_SPACING, startFeedSchedule } from './feed-schedule.js';

vi.mock('../bridge/calls.js', () => ({ isDesktopShell: false, invokeCommand: vi.fn() }));

let stop;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-11-20T12:00:00Z'));
});
afterEach(() => {
  stop?.();
  vi.useRealTimers();
});

function setUp() {
  const loads = { feed: 0, free: 0 };
  const received = { feeds: [], statuses: [] };
  stop = startFeedSchedule({
    onFeed: (feed) => received.feeds.push(feed),
    onFreeAccess: (status) => received.statuses.push(status),
    loadFeed: async () => ({ feed: { version: 1, n: ++loads.feed }, live: true }),
    loadFree: async () => ({ on: true, endsAt: null, n: ++loads.free }),
  });
  return { loads, received };
}

function setVisibility(state) {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('startFeedSchedule', () => {
  test('loads both at once and stores each answer', async () => {
    const { loads, received } = setUp();
    await vi.advanceTimersByTimeAsync(0);
    expect(loads).toEqual({ feed: 1, free: 1 });
    expect(received.feeds).toEqual([{ version: 1, n: 1 }]);
    expect(received.statuses).toEqual([{ on: true, endsAt: null, n: 1 }]);
  });

  test('reloads every ten minutes, forced', async () => {
    const { loads } = setUp();
    await vi.advanceTimersByTimeAsync(FEED_PERIOD - 1);
    expect(loads.feed).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(loads.feed).toBe(2);
  });

  test('focus and visibility reload at most once a minute after the last start', async () => {
    const { loads } = setUp();
    await vi.advanceTimersByTimeAsync(59_999);
    window.dispatchEvent(new Event('focus'));
    expect(loads.feed).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    window.dispatchEvent(new Event('focus'));
    expect(loads.feed).toBe(2);
    await vi.advanceTimersByTimeAsync(60_000);
    setVisibility('hidden');
    expect(loads.feed).toBe(2);
    setVisibility('visible');
    expect(loads).toEqual({ feed: 3, free: 3 });
  });

  test('a forced load restarts the minute', async () => {
    const { loads } = setUp();
    await vi.advanceTimersByTimeAsync(FEED_PERIOD + 30_000);
    window.dispatchEvent(new Event('focus'));
    expect(loads.feed).toBe(2);
  });

  // Answers the test hands out one by one: loads[i] is the i-th request of that loader.
  function setUpByHand() {
    const requests = { feed: [], free: [] };
    const received = { feeds: [], statuses: [] };
    const ask = (list) => () => new Promise((resolve) => list.push(resolve));
    stop = startFeedSchedule({
      onFeed: (feed) => received.feeds.push(feed),
      onFreeAccess: (status) => received.statuses.push(status),
      loadFeed: ask(requests.feed),
      loadFree: ask(requests.free),
    });
    return { requests, received };
  }

  test('an earlier answer arriving after a later one is dropped', async () => {
    const { requests, received } = setUpByHand();
    await vi.advanceTimersByTimeAsync(FEED_PERIOD);
    expect(requests.feed).toHaveLength(2);
    requests.feed[1]({ feed: { version: 1, n: 'new' }, live: true });
    requests.free[1]({ on: true, endsAt: null });
    await vi.advanceTimersByTimeAsync(0);
    requests.feed[0]({ feed: { version: 1, n: 'old' }, live: true });
    requests.free[0]({ on: false, endsAt: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(received.feeds).toEqual([{ version: 1, n: 'new' }]);
    expect(received.statuses).toEqual([{ on: true, endsAt: null }]);
  });

  test('an earlier answer arriving before the later one is stored, then replaced', async () => {
    const { requests, received } = setUpByHand();
    requests.free[0]({ on: false, endsAt: null });
    await vi.advanceTimersByTimeAsync(FEED_PERIOD);
    requests.free[1]({ on: true, endsAt: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(received.statuses).toEqual([{ on: false, endsAt: null }, { on: true, endsAt: null }]);
  });

  test('a failed load keeps what the page shows; the built-in feed stands in only before any', async () => {
    const { requests, received } = setUpByHand();
    const fallback = { version: 1, fallback: true };
    requests.feed[0]({ feed: fallback, live: false, failed: true });
    requests.free[0](null);
    await vi.advanceTimersByTimeAsync(FEED_PERIOD);
    requests.feed[1]({ feed: { version: 1, n: 'live' }, live: true, failed: false });
    requests.free[1]({ on: true, endsAt: null });
    await vi.advanceTimersByTimeAsync(FEED_PERIOD);
    requests.feed[2]({ feed: fallback, live: false, failed: true });
    requests.free[2](null);
    await vi.advanceTimersByTimeAsync(0);
    expect(received.feeds).toEqual([fallback, { version: 1, n: 'live' }]);
    expect(received.statuses).toEqual([{ on: true, endsAt: null }]);
  });

  test('a feed that came but cannot be shown gives way to the built-in one', async () => {
    const { requests, received } = setUpByHand();
    const fallback = { version: 1, fallback: true };
    requests.feed[0]({ feed: { version: 1, n: 'live' }, live: true, failed: false });
    await vi.advanceTimersByTimeAsync(FEED_PERIOD);
    requests.feed[1]({ feed: fallback, live: false, failed: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(received.feeds).toEqual([{ version: 1, n: 'live' }, fallback]);
  });

  test('every load that starts asks again the loads that failed', async () => {
    const onRetry = vi.fn();
    stop = startFeedSchedule({ onFeed: () => {}, onFreeAccess: () => {}, onRetry, loadFeed: async () => ({}), loadFree: async () => null });
    expect(onRetry).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event('focus'));
    expect(onRetry).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(FEED_PERIOD);
    expect(onRetry).toHaveBeenCalledTimes(3);
  });

  // A player who comes back soon after a failed start: the feed waits out its minute, but the
  // loads that failed are asked again once 15 s have passed since they were last asked.
  test.each([
    { name: 'a focus within 15 s of the start', focusesAt: [14_999], feeds: 1, retries: 1 },
    { name: 'a focus 15 s after the start', focusesAt: [RETRY_SPACING], feeds: 1, retries: 2 },
    { name: 'focuses at 20 s and 25 s', focusesAt: [20_000, 25_000], feeds: 1, retries: 2 },
    { name: 'focuses at 20 s and 35 s', focusesAt: [20_000, 35_000], feeds: 1, retries: 3 },
    { name: 'a focus at 20 s, then one after the minute, which loads', focusesAt: [20_000, 60_000], feeds: 2, retries: 3 },
    { name: 'a load at 60 s, then a focus 10 s later', focusesAt: [60_000, 70_000], feeds: 2, retries: 2 },
    // A feed or a free-access status that failed is such a load too: the return loads both again.
    { name: 'a failed feed, then a focus at 20 s', focusesAt: [20_000], feeds: 2, retries: 2, failing: 'feed' },
    { name: 'a failed free-access status, then a focus at 20 s', focusesAt: [20_000], feeds: 2, retries: 2, failing: 'free' },
    { name: 'a failed feed, then focuses at 10 s and 20 s', focusesAt: [10_000, 20_000], feeds: 2, retries: 2, failing: 'feed' },
    { name: 'a failed feed, then focuses at 20 s and 30 s', focusesAt: [20_000, 30_000], feeds: 2, retries: 2, failing: 'feed' },
  ])('$name', async ({ focusesAt, feeds, retries, failing = null }) => {
    const onRetry = vi.fn();
    let feedLoads = 0;
    const loadFeed = async () => {
      feedLoads += 1;
      return failing === 'feed' ? { feed: { version: 1 }, failed: true } : {};
    };
    const loadFree = async () => (failing === 'free' ? null : { on: false, endsAt: null });
    stop = startFeedSchedule({ onFeed: () => {}, onFreeAccess: () => {}, onRetry, loadFeed, loadFree });
    let now = 0;
    for (const at of focusesAt) {
      await vi.advanceTimersByTimeAsync(at - now);
      now = at;
      window.dispatchEvent(new Event('focus'));
    }
    expect({ feeds: feedLoads, retries: onRetry.mock.calls.length }).toEqual({ feeds, retries });
  });

  test('nothing is stored or started once stopped', async () => {
    const { loads, received } = setUp();
    stop();
    await vi.advanceTimersByTimeAsync(FEED_PERIOD * 2);
    window.dispatchEvent(new Event('focus'));
    expect(loads.feed).toBe(1);
    expect(received.feeds).toEqual([]);
  });
});
