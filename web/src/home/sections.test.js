import { describe, expect, test } from 'vitest';
import { fallbackCatalog } from '../products/catalog.js';
import { accountSummary, continueList, noNotesText, noteSummary, relativeDay, versionTag, whatChanged } from './sections.js';
import { installed, owning, pageOf } from '../../test/page-state.js';

const playedAt = (lastPlayedAt) => ({ milliseconds: 60_000, lastPlayedAt, running: false });

// The library rows and installs of a page (see pageOf) on which every paid game is owned.
function libraryOf(changes) {
  const { state, libraryRows } = pageOf({ entitlements: owning('qhr-client', 'boardroom-gambit', 'tower-field'), ...changes });
  return { rows: libraryRows, installs: state.installs, installDetails: state.installDetails };
}

describe('continueList', () => {
  test('played games first, the latest first, then unplayed ones by install time; three at most', () => {
    const { rows, installs } = libraryOf({
      installs: {
        qhr: installed('1.0.0', 10),
        'boardroom-gambit': installed('1.0.0', 30),
        'tower-field': installed('1.0.0'),
        'vadu-zodid-desktop': installed('1.0.0', 20),
      },
      playtimes: { ballotwright: playedAt(500), 'tower-field': playedAt(900) },
    });
    expect(continueList(rows, installs, {}).map((tile) => tile.row.product.id)).toEqual(['tower-field', 'ballotwright', 'boardroom-gambit']);
  });

  test.each([
    { name: 'an installed desktop product', id: 'qhr', page: { installs: { qhr: installed('1.0.0') } }, shown: true },
    { name: 'a desktop product not installed', id: 'qhr', page: {}, shown: false },
    { name: 'a browser game played', id: 'ballotwright', page: { playtimes: { ballotwright: playedAt(5) } }, shown: true },
    { name: 'a browser game with a zero last-played time', id: 'ballotwright', page: { playtimes: { ballotwright: playedAt(0) } }, shown: false },
    { name: 'a browser game never played', id: 'ballotwright', page: {}, shown: false },
    { name: 'a browser game whose desktop app is not for this system', id: 'ballotwright', page: { installs: { 'revaz-avovuvod': installed('1.0.0') } }, shown: false },
  ])('takes $name: $shown', ({ id, page, shown }) => {
    const { rows, installs } = libraryOf(page);
    expect(continueList(rows.filter((row) => row.product.id === id), installs, {}).length).toBe(shown ? 1 : 0);
  });

  test('the install details give the played time when play time has none', () => {
    const { rows, installs, installDetails } = libraryOf({
      installs: { qhr: installed('1'), 'vadu-zodid-desktop': installed('1') },
      playtimes: { 'vadu-zodid': playedAt(100) },
      installDetails: { qhr: { lastPlayedAt: 200 } },
    });
    const tiles = continueList(rows, installs, installDetails);
    expect(tiles.map((tile) => [tile.row.product.id, tile.playedAt])).toEqual([['qhr', 200], ['vadu-zodid', 100]]);
  });
});

describe('relativeDay', () => {
  const now = new Date(2026, 10, 20, 9, 30).getTime();
  test.each([
    { name: 'earlier today', played: new Date(2026, 10, 20, 0, 5), text: 'today' },
    { name: 'later today (a clock ahead)', played: new Date(2026, 10, 20, 23, 0), text: 'today' },
    { name: 'tomorrow (a clock ahead)', played: new Date(2026, 10, 21, 1, 0), text: 'today' },
    { name: 'late yesterday', played: new Date(2026, 10, 19, 23, 59), text: 'yesterday' },
    { name: 'two days ago', played: new Date(2026, 10, 18, 12, 0), text: '2 days ago' },
    { name: 'six days ago', played: new Date(2026, 10, 14, 12, 0), text: '6 days ago' },
    { name: 'ten days ago', played: new Date(2026, 10, 10, 12, 0), text: 'Nov 10' },
    { name: 'across a month', played: new Date(2026, 9, 3, 12, 0), text: 'Oct 3' },
  ])('$name', ({ played, text }) => {
    expect(relativeDay(played.getTime(), now)).toBe(text);
  });
});

test.each([
  { version: 'v2.10.0', tag: '2.10' },
  { version: 'v2.0.0', tag: '2.0' },
  { version: 'V1.4.1', tag: '1.4.1' },
  { version: '3.0', tag: '3' },
  { version: 'vv1.0.0', tag: 'v1.0' },
])('versionTag($version) is $tag', ({ version, tag }) => {
  expect(versionTag(version)).toBe(tag);
});

describe('noteSummary', () => {
  test.each([
    { name: 'a heading then a bullet of two sentences', body: '# 2.11.0\n- Fixed the harbour map crash. Also faster.', summary: 'Fixed the harbour map crash.' },
    { name: 'a first sentence of 11 characters', body: 'Fixed bugs. More words follow here.', summary: '' },
    { name: 'a sentence of exactly 12', body: 'Fixed stuff. More.', summary: 'Fixed stuff.' },
    { name: 'a quoted line with emphasis', body: '> **New:** Country packs are here!', summary: 'New: Country packs are here!' },
    { name: 'a generated heading line', body: "What's Changed\n* Better saves in every mode.", summary: 'Better saves in every mode.' },
    { name: 'a phrase starting a real sentence', body: 'Changelogs are now shorter for everyone.', summary: 'Changelogs are now shorter for everyone.' },
    { name: 'a line without an end mark', body: 'Fixed the crash on start', summary: '' },
    { name: 'a decimal point is no end', body: 'Version 2.0 fixes the crash on start.', summary: 'Version 2.0 fixes the crash on start.' },
    { name: 'a lower-case start', body: 'fixed the crash on start.', summary: '' },
    { name: 'a link', body: 'See https://x.test for the full notes.', summary: '' },
    { name: 'a pull request reference', body: 'Fixed the crash on start (#123).', summary: '' },
    { name: 'a table', body: '| a | b |.', summary: '' },
    { name: 'code', body: 'Renamed the `save` folder for good.', summary: '' },
    { name: 'too long', body: `A${'a'.repeat(110)}.`, summary: '' },
    { name: 'carriage returns', body: '## Notes\r\n\r\nSaves load twice as fast now.\r\n', summary: 'Saves load twice as fast now.' },
    { name: 'only headings', body: '## One\n### Two', summary: '' },
  ])('$name', ({ body, summary }) => {
    expect(noteSummary(body, 110)).toBe(summary);
  });
});

describe('whatChanged', () => {
  const note = (version, publishedAt, body = 'Fixed the crash on start.') => ({ version, publishedAt, body });
  test('takes the first note of each product, newest first, dates that cannot be ordered by id, five at most', () => {
    const patchNotes = {
      qhr: [note('2.11.0', '2026-11-12T05:07:02Z'), note('2.10.4', '2026-11-04T05:00:00Z')],
      'boardroom-gambit': [note('1.9.0', '2026-10-31T16:10:45Z')],
      'tower-field': [],
      'vadu-zodid-desktop': [note('0.3.0', null)],
      b: [note('1', '2026-01-01T00:00:00Z')],
      a: [note('1', '2026-01-01T00:00:00Z')],
      z: [note('1', 'not a date')],
    };
    const titles = { qhr: 'Rarod Aruruz', 'boardroom-gambit': 'Boardroom Gambit', 'vadu-zodid-desktop': 'Long Reign' };
    const rows = whatChanged(patchNotes, titles, 5);
    expect(rows.map((entry) => entry.id)).toEqual(['qhr', 'boardroom-gambit', 'a', 'b', 'vadu-zodid-desktop']);
    expect(rows[0]).toEqual({ id: 'qhr', title: 'Rarod Aruruz', version: '2.11.0', publishedAt: '2026-11-12T05:07:02Z', summary: 'Fixed the crash on start.' });
    expect(rows[2].title).toBe('a');
  });
});

describe('noNotesText', () => {
  test.each([
    { manifest: 'answered', notesFailed: false, text: 'Release notes appear here once your games have published some.' },
    { manifest: 'waiting', notesFailed: false, text: 'Loading release notes...' },
    { manifest: 'failed', notesFailed: false, text: 'Could not load the release notes just now.' },
    { manifest: 'answered', notesFailed: true, text: 'Could not load the release notes just now.' },
  ])('with the manifest $manifest and notes failed $notesFailed: $text', ({ manifest, notesFailed, text }) => {
    expect(noNotesText(manifest, notesFailed)).toBe(text);
  });
});

describe('accountSummary', () => {
  const owned = (...ids) => Object.fromEntries(ids.map((id) => [id, 'owned']));
  test.each([
    { name: 'no purchases', entitlements: {}, catalog: fallbackCatalog, access: 'No backer tier on this account', lines: ['No purchases yet. Free games are in the Library.'] },
    { name: 'purchases without a catalogue', entitlements: owned('almanac'), catalog: null, access: 'No backer tier on this account', lines: ['No purchases yet. Free games are in the Library.'] },
    { name: 'the almanac', entitlements: owned('almanac'), catalog: fallbackCatalog, access: 'Access matches Backer', lines: ['Swing District Full Almanac'] },
    {
      name: 'all paid access',
      entitlements: owned('boardroom-gambit', 'qhr-singleplayer', 'sandbox', 'almanac'),
      catalog: fallbackCatalog,
      access: 'Access matches Backer+ or Vanguard',
      lines: ['Boardroom Gambit, Rarod Aruruz single-player, QHR sandbox and 1 more'],
    },
    {
      name: 'packs that a live catalogue leaves out read by their built-in names',
      entitlements: owned('pack-canada', 'pack-norway'),
      catalog: { ...fallbackCatalog, products: [] },
      access: 'No backer tier on this account',
      lines: ['Canada, Norway'],
    },
    {
      name: 'five entitlements',
      entitlements: { ...owned('boardroom-gambit', 'pack-united-states', 'pack-united-kingdom', 'pack-canada', 'pack-australia'), other: 'refunded' },
      catalog: fallbackCatalog,
      access: 'No backer tier on this account',
      lines: ['Boardroom Gambit, United States, United Kingdom and 2 more'],
    },
  ])('$name', ({ entitlements, catalog, access, lines }) => {
    const summary = accountSummary('demo-player', catalog, entitlements, null);
    expect(summary).toEqual({ letter: 'D', name: 'demo-player', access, lines, unchecked: false });
  });

  // Whatever the map (none was given or stored: it is empty), no purchase and no tier is claimed.
  test.each([
    { name: 'without free access', freeText: null, lines: [] },
    { name: 'with free access', freeText: 'Free for now', lines: ['Free for now'] },
  ])('purchases that could not be checked, $name', ({ freeText, lines }) => {
    const summary = accountSummary('mara', fallbackCatalog, {}, freeText, true);
    expect(summary).toEqual({ letter: 'M', name: 'mara', access: 'Your purchases could not be checked yet.', lines, unchecked: true });
  });

  test('adds the free-access text', () => {
    expect(accountSummary('x', fallbackCatalog, {}, 'Free for now').lines).toEqual(['No purchases yet. Free games are in the Library.', 'Free for now']);
  });
});
