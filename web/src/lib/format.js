// Figures as every screen shows them: sizes, speeds, remaining times and short dates.

const KIB = 1024;
const MIB = 1024 * 1024;
const GIB = 1024 * 1024 * 1024;
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

const isCount = (n) => typeof n === 'number' && Number.isFinite(n) && n >= 0;

// A few bytes read "1 KB", so that a small file never looks empty; no byte at all reads "0 KB",
// so that a download that has received nothing yet does not claim a kilobyte.
export function formatBytes(n) {
  if (!isCount(n)) return '-';
  if (n === 0) return '0 KB';
  if (n < MIB) return `${Math.max(1, Math.round(n / KIB))} KB`;
  if (n < GIB) return `${Math.round(n / MIB)} MB`;
  return `${(n / GIB).toFixed(1)} GB`;
}

// n in bytes per second.
export function formatSpeed(n) {
  if (typeof n !== 'number' || !Number.isFinite(n) || !(n > 0)) return '-';
  return `${(n / MIB).toFixed(1)} MB/s`;
}

// s in seconds.
export function formatEta(s) {
  if (!isCount(s)) return '-';
  if (s < 60) return `${Math.max(1, Math.round(s))} s`;
  if (s < 3600) return `${Math.round(s / 60)} min`;
  return `${(s / 3600).toFixed(1)} h`;
}

// value: a date text or milliseconds since the epoch. Dates are read in UTC so that a release
// shows the same day wherever the player is.
export function formatShortDate(value, now = Date.now()) {
  if (value == null || value === '') return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  const text = `${MONTHS[date.getUTCMonth()]} ${date.getUTCDate()}`;
  const year = date.getUTCFullYear();
  return year === new Date(now).getUTCFullYear() ? text : `${text}, ${year}`;
}
