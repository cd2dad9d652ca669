// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { FEED_PERIOD, RETRY_SPACINGS, startFeedSchedule } from './feed-schedule.js';
import { loadHomeFeed } from './feed.js';
import { loadFreeAccess } from './free-access-load.js';

const shell = vi.hoisted(() => ({ inside: false, invokeCommand: null }));
vi.mock('../bridge/calls.js', () => ({
  get isDesktopShell() {
    return shell.inside;
  },
  invokeCommand: (...args) => shell.invokeCommand(...args),
}));

let stop;
beforeEach(() => {
  shell.inside = false;
  shell.invokeCommand = vi.fn();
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
    loadFree: async () => ({ status: { on: true, endsAt: null, n: ++loads.free }, failed: false }),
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
    // A free-access status, or null for one that could not be had.
    const askFree = () =>
      new Promise((resolve) => requests.free.push((status) => resolve(status == null ? { status: null, failed: true } : { status, failed: false })));
    stop = startFeedSchedule({
      onFeed: (feed) => received.feeds.push(feed),
      onFreeAccess: (status) => received.statuses.push(status),
      loadFeed: ask(requests.feed),
      loadFree: askFree,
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
    const onRetry = vi.fn(() => false);
    stop = startFeedSchedule({ onFeed: () => {}, onFreeAccess: () => {}, onRetry, loadFeed: async () => ({}), loadFree: async () => ({ status: null, failed: true }) });
    expect(onRetry).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event('focus'));
    expect(onRetry).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(FEED_PERIOD);
    expect(onRetry).toHaveBeenCalledTimes(3);
  });

  // The schedule over `seconds` with the player returning to the window every 15 s: `failing`
  // names what fails from the start on ('feed', 'free', 'other': a load that onRetry asks again).
  // Gives the seconds at which the feed was loaded and those at which onRetry was called.
  async function focusedPlayer({ failing = null, seconds = 300, focusEvery = 15 }) {
    const times = { feeds: [], retries: [] };
    const elapsed = () => (Date.now() - Date.parse('2026-11-20T12:00:00Z')) / 1000;
    const loadFeed = async () => {
      times.feeds.push(elapsed());
      return failing === 'feed' ? { feed: { version: 1 }, failed: true } : { feed: { version: 1 }, failed: false };
    };
    const loadFree = async () => (failing === 'free' ? { status: null, failed: true } : { status: { on: false, endsAt: null }, failed: false });
    // At mount nothing has failed yet.
    const onRetry = () => {
      times.retries.push(elapsed());
      return failing === 'other' && times.retries.length > 1;
    };
    stop = startFeedSchedule({ onFeed: () => {}, onFreeAccess: () => {}, onRetry, loadFeed, loadFree });
    for (let at = focusEvery; at <= seconds; at += focusEvery) {
      await vi.advanceTimersByTimeAsync(focusEvery * 1000);
      window.dispatchEvent(new Event('focus'));
    }
    return times;
  }

  // A player who comes back soon after a failed start: the feed waits out its minute, but the
  // loads that failed are asked again 15 s after they were last asked, then 30 s and 60 s later.
  test.each([
    { failing: null, feeds: [0, 60, 120, 180, 240, 300], retries: [0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 225, 240, 255, 270, 285, 300] },
    { failing: 'feed', feeds: [0, 15, 45, 105, 165, 225, 285], retries: [0, 15, 45, 105, 165, 225, 285] },
    { failing: 'free', feeds: [0, 15, 45, 105, 165, 225, 285], retries: [0, 15, 45, 105, 165, 225, 285] },
    { failing: 'other', feeds: [0, 60, 120, 180, 240, 300], retries: [0, 15, 45, 60, 120, 180, 240, 300] },
  ])('focus every 15 s for 5 minutes, failing: $failing', async ({ failing, feeds, retries }) => {
    expect(await focusedPlayer({ failing })).toEqual({ feeds, retries });
  });

  test.each([
    { name: 'a focus within 15 s of a failed start', focusesAt: [14_999], feeds: 1, retries: 1 },
    { name: 'a focus 15 s after a failed start', focusesAt: [RETRY_SPACINGS[0]], feeds: 1, retries: 2 },
    { name: 'focuses at 20 s and 35 s', focusesAt: [20_000, 35_000], feeds: 1, retries: 2 },
    { name: 'focuses at 20 s and 50 s', focusesAt: [20_000, 50_000], feeds: 1, retries: 3 },
    { name: 'a focus at 20 s, then one after the minute, which loads', focusesAt: [20_000, 60_000], feeds: 2, retries: 3 },
    { name: 'a load at 60 s, then a focus 10 s later', focusesAt: [60_000, 70_000], feeds: 2, retries: 2 },
    { name: 'a failed feed, then a focus at 20 s', focusesAt: [20_000], feeds: 2, retries: 2, failing: 'feed' },
    { name: 'a failed free-access status, then a focus at 20 s', focusesAt: [20_000], feeds: 2, retries: 2, failing: 'free' },
    { name: 'a failed feed, then focuses at 10 s and 20 s', focusesAt: [10_000, 20_000], feeds: 2, retries: 2, failing: 'feed' },
    { name: 'a failed feed, then focuses at 20 s and 35 s', focusesAt: [20_000, 35_000], feeds: 2, retries: 2, failing: 'feed' },
    { name: 'a failed feed, then focuses at 20 s and 50 s', focusesAt: [20_000, 50_000], feeds: 3, retries: 3, failing: 'feed' },
  ])('$name', async ({ focusesAt, feeds, retries, failing = 'other' }) => {
    let retried = 0;
    const onRetry = vi.fn(() => failing === 'other' && ++retried > 1);
    let feedLoads = 0;
    const loadFeed = async () => {
      feedLoads += 1;
      return failing === 'feed' ? { feed: { version: 1 }, failed: true } : {};
    };
    const loadFree = async () => (failing === 'free' ? { status: null, failed: true } : { status: { on: false, endsAt: null }, failed: false });
    stop = startFeedSchedule({ onFeed: () => {}, onFreeAccess: () => {}, onRetry, loadFeed, loadFree });
    let now = 0;
    for (const at of focusesAt) {
      await vi.advanceTimersByTimeAsync(at - now);
      now = at;
      window.dispatchEvent(new Event('focus'));
    }
    expect({ feeds: feedLoads, retries: onRetry.mock.calls.length }).toEqual({ feeds, retries });
  });

  test('once nothing has failed, the next failure is asked again 15 s after it', async () => {
    let failing = true;
    // At mount nothing has failed yet.
    const onRetry = vi.fn(() => failing && onRetry.mock.calls.length > 1);
    stop = startFeedSchedule({ onFeed: () => {}, onFreeAccess: () => {}, onRetry, loadFeed: async () => ({}), loadFree: async () => ({ status: null, failed: false }) });
    for (const at of [15, 45, 105]) {
      await vi.advanceTimersByTimeAsync(at * 1000 - Date.now() + Date.parse('2026-11-20T12:00:00Z'));
      window.dispatchEvent(new Event('focus'));
    }
    expect(onRetry).toHaveBeenCalledTimes(4);
    // The platform is back: the round at 120 s finds nothing failed; a failure later is asked
    // again 15 s after it was last asked, as at the start.
    failing = false;
    await vi.advanceTimersByTimeAsync(60_000);
    window.dispatchEvent(new Event('focus'));
    failing = true;
    await vi.advanceTimersByTimeAsync(15_000);
    window.dispatchEvent(new Event('focus'));
    expect(onRetry).toHaveBeenCalledTimes(6);
  });

  // Inside the launcher, with the native answers of a platform whose free-access status answers
  // 404 (`on` false alone) or 200 (a status read), or fails (a server error, which the page asks
  // the launcher to fail on): the failure is asked again 15 s, 30 s and 60 s after it.
  test.each([
    { name: '404', reply: { on: false }, feeds: 6 },
    { name: '200', reply: { on: false, endsAt: null }, feeds: 6 },
    { name: '503', reply: null, feeds: 7 },
  ])('a free-access answer of $name loads the feed as often as it must for a player who returns every 15 s', async ({ reply, feeds }) => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async (command, args) => {
      if (command !== 'free_access_status') return { version: 1, slides: [{}] };
      if (reply === null && args?.failOnServerError === true) throw 'The site returned HTTP status server error (503 Service Unavailable)';
      return reply ?? { on: false };
    });
    const statuses = [];
    stop = startFeedSchedule({ onFeed: () => {}, onFreeAccess: (status) => statuses.push(status), loadFeed: loadHomeFeed, loadFree: loadFreeAccess });
    for (let at = 15; at <= 300; at += 15) {
      await vi.advanceTimersByTimeAsync(15_000);
      window.dispatchEvent(new Event('focus'));
    }
    await vi.advanceTimersByTimeAsync(0);
    const feedLoads = shell.invokeCommand.mock.calls.filter(([command]) => command === 'fetch_home_feed');
    expect(feedLoads).toHaveLength(feeds);
    // The platform's unexpected status, or a failure, gives no status: the page keeps the one it has.
    expect(statuses).toEqual(reply?.endsAt === undefined ? [] : Array(6).fill({ on: false, endsAt: null }));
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
