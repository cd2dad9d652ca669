// When the home feed and the free-access status are loaded: at start, every ten minutes, and
// when the player comes back to the window (at most once a minute). Both run side by side; each
// answer of the latest load is stored as it arrives. A load that fails keeps what the page shows:
// the built-in feed stands in only until a feed has been stored, and the free-access status stays
// as it was. Other loads that failed are asked again (`onRetry`) with every load, and also when
// the player comes back within that minute, once 15 s have passed since they were last asked: a
// player who returns soon after a failed start should not have to return twice. The feed and the
// free-access status are such loads too: when the latest load of either failed, that return
// loads both again.

import { useEffect } from 'react';
import { loadHomeFeed } from './feed.js';
import { loadFreeAccess } from './free-access-load.js';

export const FEED_PERIOD = 600_000;
export const FEED_THROTTLE = 60_000;
export const RETRY_SPACING = 15_000;

// Returns the function that stops the schedule; answers arriving after it are dropped.
export function startFeedSchedule({
  onFeed,
  onFreeAccess,
  onRetry = () => {},
  loadFeed = loadHomeFeed,
  loadFree = loadFreeAccess,
  clock = Date.now,
  win = window,
  doc = document,
}) {
  let stopped = false;
  let lastStart = -Infinity;
  let lastRetry = -Infinity;
  let latest = 0;
  let latestFailed = false;
  let feedStored = false;
  const retryFailed = () => {
    lastRetry = clock();
    onRetry();
  };
  // Loads overlap and may answer in any order: an answer counts only while no later load has
  // started, so a slow earlier answer never replaces a newer one.
  const load = () => {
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
    loadFree().then((status) => {
      if (!current()) return;
      if (status == null) latestFailed = true;
      else onFreeAccess(status);
    });
    retryFailed();
  };
  const loadUnlessRecent = () => {
    const now = clock();
    if (now - lastStart >= FEED_THROTTLE) load();
    else if (now - lastRetry < RETRY_SPACING) return;
    else if (latestFailed) load();
    else retryFailed();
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
// onRetry asks again the loads that failed.
export function useFeedSchedule(setHomeFeed, setFreeAccess, onRetry) {
  useEffect(
    () => startFeedSchedule({ onFeed: setHomeFeed, onFreeAccess: setFreeAccess, onRetry }),
    [setHomeFeed, setFreeAccess, onRetry],
  );
}
