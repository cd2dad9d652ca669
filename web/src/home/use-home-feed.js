// The home feed and the free-access status of the page state, kept current by the feed schedule.
import { useState } from 'react';
import { useFeedSchedule } from './feed-schedule.js';
import { freeAccessOff } from '../state/free-access.js';

// onLoad: stable; runs at the start of every feed load, to ask again the loads that failed.
export function useHomeFeed(onLoad) {
  const [homeFeed, setHomeFeed] = useState(null);
  const [freeAccess, setFreeAccess] = useState(freeAccessOff);
  useFeedSchedule(setHomeFeed, setFreeAccess, onLoad);
  return { homeFeed, freeAccess };
}
