// The page's lenient version comparison: release tags, manifest versions and installed versions
// come from different hands ("v2.11.0", "2.11", "2.11.0+build7"), so anything that does not read
// as a number counts as 0 instead of failing.

function parseVersion(text) {
  let rest = String(text).trim();
  if (rest.startsWith('v') || rest.startsWith('V')) rest = rest.slice(1);
  const plus = rest.indexOf('+');
  if (plus >= 0) rest = rest.slice(0, plus);
  const dash = rest.indexOf('-');
  const core = dash >= 0 ? rest.slice(0, dash) : rest;
  const pre = dash >= 0 ? rest.slice(dash + 1) : '';
  const parts = core.split('.');
  const numbers = [0, 1, 2].map((i) => {
    const value = Number.parseInt(parts[i] ?? '', 10);
    return Number.isNaN(value) ? 0 : value;
  });
  return { numbers, pre };
}

const ALL_DIGITS = /^[0-9]+$/;

function compareIdentifiers(a, b) {
  const aDigits = ALL_DIGITS.test(a);
  const bDigits = ALL_DIGITS.test(b);
  if (aDigits && bDigits) {
    // BigInt: build numbers may exceed what a double holds exactly.
    const x = BigInt(a);
    const y = BigInt(b);
    return x === y ? 0 : x > y ? 1 : -1;
  }
  if (aDigits) return -1;
  if (bDigits) return 1;
  if (a === b) return 0;
  return a > b ? 1 : -1;
}

export function compareVersions(a, b) {
  const x = parseVersion(a);
  const y = parseVersion(b);
  for (let i = 0; i < 3; i += 1) {
    if (x.numbers[i] !== y.numbers[i]) return x.numbers[i] > y.numbers[i] ? 1 : -1;
  }
  if (x.pre === '' && y.pre === '') return 0;
  if (x.pre === '') return 1;
  if (y.pre === '') return -1;
  const xs = x.pre.split('.');
  const ys = y.pre.split('.');
  for (let i = 0; i < Math.max(xs.length, ys.length); i += 1) {
    if (i >= xs.length) return -1;
    if (i >= ys.length) return 1;
    const order = compareIdentifiers(xs[i], ys[i]);
    if (order !== 0) return order;
  }
  return 0;
}

export function isNewer(a, b) {
  if (a == null || b == null || a === '' || b === '') return false;
  return compareVersions(a, b) === 1;
}
