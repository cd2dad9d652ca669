// When the home feed and the free-access status are loaded: at start, every ten minutes, and
// when the player comes back to the window (at most once a minute). Both run side by side; each
// answer of the latest load is stored as it arrives. A load that fails keeps what the page shows:
// the built-in feed stands in only until a feed has been stored, and the free-access status stays
// as it was. Other loads that failed are asked again with every load (`onLoad`).

import { useEffect } from 'react';
import { loadHomeFeed } from './feed.js';
import { loadFreeAccess } from './free-access-load.js';

export const FEED_PERIOD = 600_000;
export const FEED_THROTTLE = 60_000;

// Returns the function that stops the schedule; answers arriving after it are dropped.
export function startFeedSchedule({
  onFeed,
  onFreeAccess,
  onLoad = () => {},
  loadFeed = loadHomeFeed,
  loadFree = loadFreeAccess,
  clock = Date.now,
  win = window,
  doc = document,
}) {
  let stopped = false;
  let lastStart = -Infinity;
  let latest = 0;
  let feedStored = false;
  // Loads overlap and may answer in any order: an answer counts only while no later load has
  // started, so a slow earlier answer never replaces a newer one.
  const load = () => {
    lastStart = clock();
    latest += 1;
    const ticket = latest;
    const current = () => !stopped && ticket === latest;
    loadFeed().then(({ feed, failed }) => {
      if (!current() || (failed && feedStored)) return;
      feedStored = true;
      onFeed(feed);
    });
    loadFree().then((status) => {
      if (current() && status != null) onFreeAccess(status);
    });
    onLoad();
  };
  const loadUnlessRecent = () => {
    if (clock() - lastStart >= FEED_THROTTLE) load();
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

// For the home-feed hook: keeps `homeFeed` and `freeAccess` current for as long as the page lives; onLoad runs
// at the start of every load.
export function useFeedSchedule(setHomeFeed, setFreeAccess, onLoad) {
  useEffect(
    () => startFeedSchedule({ onFeed: setHomeFeed, onFreeAccess: setFreeAccess, onLoad }),
    [setHomeFeed, setFreeAccess, onLoad],
  );
}
