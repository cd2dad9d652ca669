// The platform's free-access status ("everything is free until ...") as the page keeps it, and
// the one text that every screen shows for it.

export const freeAccessOff = Object.freeze({ on: false, endsAt: null });

function readsAsDate(value) {
  return typeof value === 'string' && !Number.isNaN(Date.parse(value));
}

// Only an exact true opens free access; an end the date parser cannot read counts as no end.
export function normalizeFreeAccess(value) {
  if (value === null || typeof value !== 'object' || value.on !== true) return freeAccessOff;
  return { on: true, endsAt: readsAsDate(value.endsAt) ? value.endsAt : null };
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
