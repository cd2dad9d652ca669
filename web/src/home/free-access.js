// The platform's free-access status ("everything is free until ...") as the page keeps it, its
// loader and the one text that every screen shows for it.

import { invokeCommand, isDesktopShell } from '../lib/native.js';
import { platformAddress } from '../products/hosts.js';

export const freeAccessOff = Object.freeze({ on: false, endsAt: null });

function readsAsDate(value) {
  return typeof value === 'string' && !Number.isNaN(Date.parse(value));
}

// Only an exact true opens free access; an end the date parser cannot read counts as no end.
export function normalizeFreeAccess(value) {
  if (value === null || typeof value !== 'object' || value.on !== true) return freeAccessOff;
  return { on: true, endsAt: readsAsDate(value.endsAt) ? value.endsAt : null };
}

// The launcher answers a platform that gave an unexpected status with `on` false alone, without
// the `endsAt` that every status it read carries: no status came, as when the platform was out of
// reach.
const isStatusReply = (value) => value === null || typeof value !== 'object' || Object.hasOwn(value, 'endsAt');

export async function fetchFreeAccess() {
  if (isDesktopShell) {
    const reply = await invokeCommand('free_access_status');
    if (!isStatusReply(reply)) throw new Error('The platform gave no free-access status.');
    return normalizeFreeAccess(reply);
  }
  const response = await fetch(platformAddress('/account/api/free-access'));
  if (!response.ok) throw new Error(`The free-access status returned ${response.status}`);
  return normalizeFreeAccess(await response.json());
}

// Never fails: gives null when no status could be had, so that the page keeps the one it has
// (off until the first answer).
export async function loadFreeAccess() {
  try {
    return await fetchFreeAccess();
  } catch {
    return null;
  }
}

// The platform announces its free periods in the studio's own time zone, whatever the player's.
// Made on first use: the time zone's rules and the date formats are megabytes in the web view,
// and most pages never show a free period.
let eastern = null;

function easternParts(moment) {
  eastern ??= new Intl.DateTimeFormat('en-US', {
    timeZone: 'America/New_York',
    weekday: 'long',
    month: 'long',
    day: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
    hour12: true,
  });
  const parts = {};
  for (const { type, value } of eastern.formatToParts(moment)) parts[type] = value;
  return parts;
}

// now: milliseconds since the epoch or a Date. Gives null when free access is not in force.
export function freeAccessText(status, now) {
  if (!status || status.on !== true) return null;
  if (!readsAsDate(status.endsAt)) return 'Free for now';
  const end = Date.parse(status.endsAt);
  if (end <= Number(now)) return null;
  const { weekday = '', month = '', day = '', hour = '', minute = '', dayPeriod = '' } = easternParts(end);
  return `Free until ${weekday}, ${month} ${day} at ${hour}:${minute} ${dayPeriod} Eastern`;
}

export function freeAccessInForce(status, now) {
  return freeAccessText(status, now) !== null;
}
