// The library's filter chips and search.

export const FILTERS = [
  ['all', 'All', () => true],
  ['installed', 'Installed', (row) => row.installedVersion != null],
  ['updates', 'Updates', (row) => row.updateAvailable],
  ['browser', 'Browser', (row) => row.hasWeb],
];

export function passesFilter(row, filter) {
  const entry = FILTERS.find(([name]) => name === filter);
  return entry ? entry[2](row) : true;
}

// The chip counts ignore the search text, so they do not jump while the player types. The number
// of updates is not known (null) while an installed game's releases have not answered: a count
// would claim that game has none.
export function chipCounts(rows) {
  const counts = Object.fromEntries(FILTERS.map(([name, , test]) => [name, rows.filter(test).length]));
  if (rows.some((row) => row.updateUnknown)) counts.updates = null;
  return counts;
}

export function matchesSearch(row, search) {
  const needle = search.trim().toLowerCase();
  if (needle === '') return true;
  return row.title.toLowerCase().includes(needle) || row.blurb.toLowerCase().includes(needle);
}

export function shownRows(rows, filter, search) {
  return rows.filter((row) => passesFilter(row, filter) && matchesSearch(row, search));
}
