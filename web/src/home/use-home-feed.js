// The home feed and the free-access status of the page state, kept current by the feed schedule.
import { useState } from 'react';
import { useFeedSchedule } from './feed-schedule.js';
import { freeAccessOff } from '../state/free-access.js';

// retryFailedLoads: stable; asks again the loads that failed (see the feed schedule for when).
export function useHomeFeed(retryFailedLoads) {
  const [homeFeed, setHomeFeed] = useState(null);
  const [freeAccess, setFreeAccess] = useState(freeAccessOff);
  useFeedSchedule(setHomeFeed, setFreeAccess, retryFailedLoads);
  return { homeFeed, freeAccess };
}
