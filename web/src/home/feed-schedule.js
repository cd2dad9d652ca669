// When the home feed and the free-access status are loaded: at start, every ten minutes, and
// when the player comes back to the window (at most once a minute). Both run side by side; each
// answer of the latest load is stored as it arrives. A load that fails keeps what the page shows:
// the built-in feed stands in only until a feed has been stored, and the free-access status stays
// as it was. A platform that answers the free-access status with an unexpected status (a 404)
// gave no status, and the page keeps the one it has, but that is no failure: the status is asked
// again with the next load, as an answer's would be. A server error is a failure, as is an
// answer cut short or unreadable.
//
// Other loads that failed are asked again (`onRetry`, which says whether it asked anything) with
// every load, and also when the player comes back within that minute: a player who returns soon
// after a failed start should not have to return twice. The feed and the free-access status are
// such loads too: when the latest load of either failed, that return loads both again. Those
// returns back off while the platform keeps failing: the first comes 15 s after the loads were
// last asked, the next 30 s after that, then 60 s, the feed's own minute, so that a focused player
// asks a failing platform about once a minute for each load. A round that finds nothing failed
// starts the spacing over.

import { useEffect } from 'react';
import { loadHomeFeed } from './feed.js';
import { loadFreeAccess } from './free-access-load.js';

export const FEED_PERIOD = 600_000;
export const FEED_THROTTLE = 60_000;
// How long a return waits, after the loads that failed were last asked, before it asks them
// again: for the first retry in a row, the second, and every one after.
export const RETRY_SPACINGS = [15_000, 30_000, 60_000];

const retrySpacing = (streak) => RETRY_SPACINGS[Math.min(streak, RETRY_SPACINGS.length - 1)];

// Returns the function that stops the schedule; answers arriving after it are dropped.
export function startFeedSchedule({
  onFeed,
  onFreeAccess,
  onRetry = () => false,
  loadFeed = loadHomeFeed,
  loadFree = loadFreeAccess,
  clock = Date.now,
  win = window,
  doc = document,
}) {
  let stopped = false;
  let lastStart = -Infinity;
  let lastRetry = -Infinity;
  // The rounds in a row that found a load failed, which spaces the returns' retries.
  let streak = 0;
  let latest = 0;
  let latestFailed = false;
  let feedStored = false;
  // feedFailed: the latest feed load, or its free-access status, had failed.
  const retryFailed = (feedFailed) => {
    lastRetry = clock();
    const asked = onRetry() === true;
    streak = asked || feedFailed ? streak + 1 : 0;
  };
  // Loads overlap and may answer in any order: an answer counts only while no later load has
  // started, so a slow earlier answer never replaces a newer one.
  const load = () => {
    const feedFailed = latestFailed;
    lastStart = clock();
    latest += 1;
    const ticket = latest;
    latestFailed = false;
    const current = () => !stopped && ticket === latest;
    loadFeed().then(({ feed, failed }) => {
      if (!current()) return;
      if (failed) latestFailed = true;
      if (failed && feedStored) return;
      feedStored = true;
      onFeed(feed);
    });
    loadFree().then(({ status, failed }) => {
      if (!current()) return;
      if (failed) latestFailed = true;
      if (status != null) onFreeAccess(status);
    });
    retryFailed(feedFailed);
  };
  const loadUnlessRecent = () => {
    const now = clock();
    if (now - lastStart >= FEED_THROTTLE) load();
    else if (now - lastRetry < retrySpacing(streak)) return;
    else if (latestFailed) load();
    else retryFailed(false);
  };
  const onVisibility = () => {
    if (doc.visibilityState === 'visible') loadUnlessRecent();
  };
  load();
  const timer = setInterval(load, FEED_PERIOD);
  win.addEventListener('focus', loadUnlessRecent);
  doc.addEventListener('visibilitychange', onVisibility);
  return () => {
    stopped = true;
    clearInterval(timer);
    win.removeEventListener('focus', loadUnlessRecent);
    doc.removeEventListener('visibilitychange', onVisibility);
  };
}

// For the home-feed hook: keeps `homeFeed` and `freeAccess` current for as long as the page lives;
// onRetry asks again the loads that failed and says whether there were any.
export function useFeedSchedule(setHomeFeed, setFreeAccess, onRetry) {
  useEffect(
    () => startFeedSchedule({ onFeed: setHomeFeed, onFreeAccess: setFreeAccess, onRetry }),
    [setHomeFeed, setFreeAccess, onRetry],
  );
}
