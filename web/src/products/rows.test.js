import { describe, expect, test } from 'vitest';
import { formatPrice } from './price.js';
import { artifactFor, installedChannel, releaseFor } from './releases.js';
import { buildRow, libraryRows, primaryButton, productRows } from './rows.js';
import { productById } from './table.js';
import { executableFor, kindInstallable } from './platform-rules.js';
import { appimage, newQueueEntry, owning, pageOf, release } from '../../test/page-state.js';

const CATALOG = {
  products: [
    { id: 'qhr-singleplayer', name: 'Rarod Aruruz: Single-player', priceCents: 1499, currency: 'usd' },
    { id: 'boardroom-gambit', name: 'Boardroom Gambit', priceCents: 1499, currency: 'usd' },
  ],
};

const dmg = { name: 'g.dmg', kind: 'dmg', url: 'https://rozavudi.com/g.dmg', size: 1, sha256: 'cd' };

// The state buildRow reads, from an empty Linux page with `queue` (none when absent) as the page
// derives it; `overrides` sets any of its fields directly.
const state = ({ queue = [], ...overrides } = {}) => ({ ...pageOf({ queue }).rowState, catalog: CATALOG, ...overrides });

describe('buildRow: badge and primary action', () => {
  test.each([
    {
      name: 'a signed-out player sees the price of an account-gated game',
      id: 'boardroom-gambit', page: {},
      badge: ['not-owned', 'Not owned', null, 'muted'], action: ['buy', 'Buy $14.99'],
    },
    {
      name: 'without a catalogue price the game is unavailable',
      id: 'tower-field', page: {},
      badge: ['not-owned', 'Not owned', null, 'muted'], action: ['none', 'Unavailable'],
    },
    {
      name: 'an owned account-gated game waits for its lookup',
      id: 'boardroom-gambit', page: { platform: 'windows', effectiveEntitlements: owning('boardroom-gambit') },
      badge: ['not-installed', 'Not installed', null, 'muted'], action: ['none', 'Checking...'],
    },
    {
      name: 'an owned account-gated game without a build once the lookup answered',
      id: 'boardroom-gambit',
      page: { platform: 'windows', effectiveEntitlements: owning('boardroom-gambit'), releaseChecked: { 'boardroom-gambit': true } },
      badge: ['not-installed', 'Not installed', null, 'muted'], action: ['none', 'No Full build available'],
    },
    {
      name: 'an owned account-gated game whose lookup failed before any answer does not claim there is no build',
      id: 'boardroom-gambit',
      page: { platform: 'windows', effectiveEntitlements: owning('boardroom-gambit'), releaseFailed: { 'boardroom-gambit': { full: true } } },
      badge: ['not-installed', 'Not installed', null, 'muted'], action: ['none', 'Could not check builds'],
    },
    {
      name: 'an owned account-gated game whose preview lookup alone failed still waits for its full one',
      id: 'boardroom-gambit',
      page: { platform: 'windows', effectiveEntitlements: owning('boardroom-gambit'), releaseFailed: { 'boardroom-gambit': { preview: true } } },
      badge: ['not-installed', 'Not installed', null, 'muted'], action: ['none', 'Checking...'],
    },
    {
      name: 'a failed lookup after an answer keeps the answer',
      id: 'boardroom-gambit',
      page: {
        platform: 'windows',
        effectiveEntitlements: owning('boardroom-gambit'),
        releaseChecked: { 'boardroom-gambit': true },
        releaseFailed: { 'boardroom-gambit': { full: true } },
      },
      badge: ['not-installed', 'Not installed', null, 'muted'], action: ['none', 'No Full build available'],
    },
    {
      name: 'an owned account-gated game with a checksummed build',
      id: 'boardroom-gambit',
      page: { effectiveEntitlements: owning('boardroom-gambit'), releases: { 'boardroom-gambit': release('1.9.0', { 'linux-x64': appimage() }) } },
      badge: ['not-installed', 'Not installed', '1.9.0', 'muted'], action: ['install', 'Install'],
    },
    {
      name: 'on macOS an owned game without a disk image downloads from the account page',
      id: 'tower-field', page: { platform: 'macos', effectiveEntitlements: owning('tower-field'), releases: { 'tower-field': release('0.4.0', {}) } },
      badge: ['not-installed', 'Not installed', '0.4.0', 'muted'], action: ['install', 'Download for Mac'],
    },
    {
      name: 'on macOS a game with a checksummed disk image reads Download',
      id: 'boardroom-gambit', page: { platform: 'macos', effectiveEntitlements: owning('boardroom-gambit'), releases: { 'boardroom-gambit': release('1.9.0', { 'macos-arm64': dmg }) } },
      badge: ['not-installed', 'Not installed', '1.9.0', 'muted'], action: ['install', 'Download'],
    },
    {
      name: 'Swing District on macOS has no desktop product',
      id: 'ballotwright', page: { platform: 'macos' },
      badge: ['web', 'Play in browser', null, 'plain'], action: ['web', 'Play'],
    },
    {
      name: 'Long Reign on macOS owns its free desktop app but cannot start it',
      id: 'vadu-zodid', page: { platform: 'macos' },
      badge: ['web', 'Play in browser', null, 'plain'], action: ['web', 'Play in browser'],
    },
    {
      name: 'Long Reign on Linux with an installable desktop app',
      id: 'vadu-zodid', page: { releases: { 'vadu-zodid-desktop': release('0.3.0', { 'linux-x64': appimage() }) } },
      badge: ['web', 'Play in browser', 'Desktop app not installed', 'plain'], action: ['install', 'Install'],
    },
    {
      name: 'Rarod Aruruz not owned keeps its browser game',
      id: 'qhr', page: {},
      badge: ['web', 'Play in browser', 'Desktop build not owned', 'plain'], action: ['web', 'Play in browser'],
    },
    {
      name: 'an installed game with a newer checksummed release',
      id: 'qhr',
      page: {
        effectiveEntitlements: owning('qhr-client'),
        installs: { qhr: { version: '2.10.4', executable: 'QHRClient/qhrclient.AppImage', installedAt: 1 } },
        releases: { qhr: release('2.11.0', { 'linux-x64': appimage() }) },
      },
      badge: ['update', 'Update available', 'Installed 2.10.4, new 2.11.0', 'warn'], action: ['update', 'Update'],
    },
    {
      name: 'an installed game that is up to date',
      id: 'qhr',
      page: {
        effectiveEntitlements: owning('qhr-singleplayer'),
        installs: { qhr: { version: '2.11.0', executable: 'QHRClient/qhrclient.AppImage', installedAt: 1 } },
        releases: { qhr: release('v2.11.0', { 'linux-x64': appimage() }) },
      },
      badge: ['installed', 'Installed 2.11.0', 'Up to date', 'ok'], action: ['launch', 'Play'],
    },
    {
      name: 'an installed game whose newer release has no checksum',
      id: 'qhr',
      page: {
        effectiveEntitlements: owning('qhr-client'),
        installs: { qhr: { version: '2.10.4', executable: 'x', installedAt: 1 } },
        releases: { qhr: release('2.11.0', { 'linux-x64': { ...appimage(), sha256: '' } }) },
      },
      badge: ['installed', 'Installed 2.10.4', 'Up to date', 'ok'], action: ['launch', 'Play'],
    },
    {
      name: 'an installed game claims nothing about updates while the manifest is on its way',
      id: 'vadu-zodid',
      page: { installs: { 'vadu-zodid-desktop': { version: '1.4.0', executable: 'x', installedAt: 1 } }, manifestChecked: false },
      badge: ['installed', 'Installed 1.4.0', 'Checking for updates...', 'muted'], action: ['launch', 'Play'],
    },
    {
      name: 'an installed game says that its updates could not be checked once the manifest failed',
      id: 'vadu-zodid',
      page: { installs: { 'vadu-zodid-desktop': { version: '1.4.0', executable: 'x', installedAt: 1 } }, manifestChecked: false, manifestFailed: true },
      badge: ['installed', 'Installed 1.4.0', 'Could not check for updates', 'muted'], action: ['launch', 'Play'],
    },
    {
      name: 'a manifest that failed after an answer keeps the answer',
      id: 'vadu-zodid',
      page: {
        installs: { 'vadu-zodid-desktop': { version: '1.4.0', executable: 'x', installedAt: 1 } },
        releases: { 'vadu-zodid-desktop': release('1.4.0', { 'linux-x64': appimage() }) },
        manifestFailed: true,
      },
      badge: ['installed', 'Installed 1.4.0', 'Up to date', 'ok'], action: ['launch', 'Play'],
    },
    {
      name: 'an installed account-gated game follows its own lookup, not the manifest: failed',
      id: 'boardroom-gambit',
      page: {
        effectiveEntitlements: owning('boardroom-gambit'),
        installs: { 'boardroom-gambit': { version: '1.9.0', executable: 'x', installedAt: 1 } },
        releaseFailed: { 'boardroom-gambit': { full: true } },
      },
      badge: ['installed', 'Installed 1.9.0', 'Could not check for updates', 'muted'], action: ['launch', 'Play'],
    },
    {
      name: 'an installed account-gated game follows its own lookup, not the manifest: answered',
      id: 'boardroom-gambit',
      page: {
        effectiveEntitlements: owning('boardroom-gambit'),
        installs: { 'boardroom-gambit': { version: '1.9.0', executable: 'x', installedAt: 1 } },
        releases: { 'boardroom-gambit': release('1.9.0', { 'linux-x64': appimage() }) },
        manifestChecked: false,
        manifestFailed: true,
      },
      badge: ['installed', 'Installed 1.9.0', 'Up to date', 'ok'], action: ['launch', 'Play'],
    },
    {
      name: 'an installed account-gated game whose lookup has not answered yet',
      id: 'boardroom-gambit',
      page: { effectiveEntitlements: owning('boardroom-gambit'), installs: { 'boardroom-gambit': { version: '1.9.0', executable: 'x', installedAt: 1 } } },
      badge: ['installed', 'Installed 1.9.0', 'Checking for updates...', 'muted'], action: ['launch', 'Play'],
    },
    {
      name: 'a game in the queue shows its progress',
      id: 'qhr',
      page: {
        effectiveEntitlements: owning('qhr-client'),
        releases: { qhr: release('2.11.0', { 'linux-x64': appimage() }) },
        queue: [{ ...newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0'), status: 'running', downloaded: 1, total: 3 }],
      },
      badge: ['web', 'Play in browser', 'Desktop app not installed', 'plain'], action: ['none', 'Installing 33%'],
    },
    {
      name: 'a queued game whose size is unknown',
      id: 'boardroom-gambit',
      page: { effectiveEntitlements: owning('boardroom-gambit'), queue: [newQueueEntry('boardroom-gambit', 'Boardroom Gambit', 'install', '1.9.0')] },
      badge: ['not-installed', 'Not installed', null, 'muted'], action: ['none', 'Installing...'],
    },
  ])('$name', ({ id, page, badge, action }) => {
    const row = buildRow(productById(id), state(page));
    expect([row.state.kind, row.state.label, row.state.detail, row.state.tone]).toEqual(badge);
    expect([row.action.kind, row.action.label]).toEqual(action);
    expect(row.actionDisabled).toBe(action[0] === 'none');
  });
});

describe('primaryButton', () => {
  const playable = {
    effectiveEntitlements: owning('boardroom-gambit'),
    installs: { 'boardroom-gambit': { version: '1.9.0', executable: 'BoardroomGambit/BoardroomGambit.AppImage', installedAt: 1 } },
  };
  test.each([
    { name: 'the action of a game at rest', page: playable, button: { label: 'Play', disabled: false } },
    { name: '"Opening..." while its launch is under way', page: { ...playable, busyIds: ['boardroom-gambit'] }, button: { label: 'Opening...', disabled: true } },
    { name: 'the action while another game launches', page: { ...playable, busyIds: ['qhr'] }, button: { label: 'Play', disabled: false } },
    { name: 'a disabled action', page: { effectiveEntitlements: owning('boardroom-gambit') }, button: { label: 'Checking...', disabled: true } },
    { name: '"Now playing" while the poll says that it runs', page: { ...playable, playtimes: { 'boardroom-gambit': { running: true } } }, button: { label: 'Now playing', disabled: true } },
    { name: '"Now playing" once its launch answered, before the poll has said so', page: { ...playable, launchedIds: ['boardroom-gambit'] }, button: { label: 'Now playing', disabled: true } },
    { name: 'the action once the poll says that it ended', page: { ...playable, playtimes: { 'boardroom-gambit': { running: false } } }, button: { label: 'Play', disabled: false } },
  ])('$name', ({ page, button }) => {
    expect(primaryButton(buildRow(productById('boardroom-gambit'), state(page)))).toEqual(button);
  });

  test('a browser game that runs in its window still offers its window', () => {
    const row = buildRow(productById('vadu-zodid'), state({ platform: 'android', playtimes: { 'vadu-zodid': { running: true } } }));
    expect(row.playing).toBe(true);
    expect(primaryButton(row)).toEqual({ label: 'Play', disabled: false });
  });
});

describe('buildRow: figures', () => {
  test('the size comes from the install details, then the artifact, then the table', () => {
    const qhr = productById('qhr');
    expect(buildRow(qhr, state()).sizeText).toBe('210 MB');
    const withRelease = state({ releases: { qhr: release('2.11.0', { 'linux-x64': appimage(285710840) }) } });
    expect(buildRow(qhr, withRelease).sizeText).toBe('272 MB');
    expect(buildRow(qhr, { ...withRelease, installDetails: { qhr: { sizeBytes: 1073741824 } } }).sizeText).toBe('1.0 GB');
    expect(buildRow(productById('ballotwright'), state({ platform: 'macos' })).sizeText).toBe('Web');
    expect(buildRow(productById('vadu-zodid'), state({ platform: 'macos' })).sizeText).toBe('-');
  });

  test('last played prefers the play-time ledger, then the install details', () => {
    const at = new Date(2026, 10, 12, 15, 0).getTime();
    const qhr = productById('qhr');
    expect(buildRow(qhr, state()).lastPlayed).toBe('-');
    expect(buildRow(qhr, state({ installDetails: { qhr: { lastPlayedAt: at } } })).lastPlayed).toBe('Nov 12');
    const both = state({ playtimes: { qhr: { milliseconds: 1, lastPlayedAt: at + 86400000, running: false } }, installDetails: { qhr: { lastPlayedAt: at } } });
    expect(buildRow(qhr, both).lastPlayed).toBe('Nov 13');
    expect(buildRow(qhr, both).playtime.milliseconds).toBe(1);
  });

  test('a browser game counts the play time of its desktop app under its own key', () => {
    const row = buildRow(productById('ballotwright'), state({ playtimes: { ballotwright: { milliseconds: 5, lastPlayedAt: 9, running: true } } }));
    expect(row.playtime.running).toBe(true);
  });

  test('the .deb download is offered on Linux only, for a checksummed package', () => {
    const deb = { name: 'g.deb', kind: 'deb', url: 'https://rozavudi.com/g.deb', size: 1, sha256: 'ef' };
    const releases = { 'vadu-zodid-desktop': release('0.3.0', { 'linux-deb': deb }) };
    const lr = productById('vadu-zodid');
    expect(buildRow(lr, state({ releases })).extraDownload).toEqual({ label: 'Download .deb' });
    expect(buildRow(lr, state({ releases, platform: 'windows' })).extraDownload).toBeNull();
    expect(buildRow(lr, state({ releases: { 'vadu-zodid-desktop': release('0.3.0', { 'linux-deb': { ...deb, sha256: '' } }) } })).extraDownload).toBeNull();
  });

  test('free access text shows on the rows it opens', () => {
    const row = buildRow(productById('tower-field'), state({ freeIds: ['tower-field'], freeText: 'Free for now' }));
    expect(row.freeText).toBe('Free for now');
    expect(buildRow(productById('qhr'), state({ freeIds: ['tower-field'], freeText: 'Free for now' })).freeText).toBeNull();
  });
});

describe('rows of the page', () => {
  test.each(['linux', 'macos', 'windows', 'browser'])('with nothing installed on %s, no row has an installed version', (platform) => {
    const { rows } = pageOf({ platform, entitlements: owning('qhr-client', 'boardroom-gambit', 'tower-field') });
    expect(rows.map((row) => [row.product.id, row.installedVersion])).toEqual(rows.map((row) => [row.product.id, null]));
  });

  test('every main product has a row, and the library keeps owned and browser games', () => {
    const page = state({ effectiveEntitlements: owning('tower-field') });
    const rows = productRows(page);
    expect(rows.map((row) => row.product.id)).toEqual(['qhr', 'ballotwright', 'boardroom-gambit', 'tower-field', 'vadu-zodid']);
    expect(libraryRows(rows, page.effectiveEntitlements).map((row) => row.product.id)).toEqual(['qhr', 'ballotwright', 'tower-field', 'vadu-zodid']);
  });
});

// Signed in, and nobody knows what the player owns: the platform did not answer and nothing was
// stored. Boardroom Gambit and Tower Field are installed.
describe('rows while the purchases are unknown', () => {
  const unknown = (changes = {}) =>
    pageOf({
      session: { username: 'mara', provider: 'discord' },
      purchasesUnknown: true,
      installs: { 'boardroom-gambit': { version: '1.9.0', executable: 'x', installedAt: 1 }, 'tower-field': { version: '1.2.0', executable: 'x', installedAt: 2 } },
      ...changes,
    });

  test.each([
    { id: 'boardroom-gambit', badge: ['installed', 'Installed 1.9.0'], action: ['launch', 'Play'], owned: true },
    { id: 'tower-field', badge: ['installed', 'Installed 1.2.0'], action: ['launch', 'Play'], owned: true },
    { id: 'qhr', badge: ['web', 'Play in browser', 'Desktop build ownership not checked'], action: ['web', 'Play in browser'], owned: false },
  ])('$id reads $badge.1 with $action.1', ({ id, badge, action, owned }) => {
    const row = unknown().rows.find((candidate) => candidate.product.id === id);
    expect([row.state.kind, row.state.label, row.state.detail].slice(0, badge.length)).toEqual(badge);
    expect([row.action.kind, row.action.label]).toEqual(action);
    expect({ owned: row.owned, ownershipUnknown: row.ownershipUnknown }).toEqual({ owned, ownershipUnknown: true });
  });

  test('an installed game stays in the library; a paid game not installed claims neither way', () => {
    const page = unknown({ installs: { 'tower-field': { version: '1.2.0', executable: 'x', installedAt: 2 } }, catalog: { catalog: CATALOG, live: true } });
    expect(page.libraryRows.map((row) => row.product.id)).toEqual(['qhr', 'ballotwright', 'tower-field', 'vadu-zodid']);
    const boardroom = page.rows.find((row) => row.product.id === 'boardroom-gambit');
    expect([boardroom.state.label, boardroom.action.kind, boardroom.action.label]).toEqual(['Ownership not checked', 'none', 'Ownership not checked']);
  });

  test('purchases that are known read as before: an installed game the player does not own is no library game', () => {
    const page = unknown({ purchasesUnknown: false, catalog: { catalog: CATALOG, live: true } });
    expect(page.libraryRows.map((row) => row.product.id)).toEqual(['qhr', 'ballotwright', 'vadu-zodid']);
    const boardroom = page.rows.find((row) => row.product.id === 'boardroom-gambit');
    expect([boardroom.state.label, boardroom.action.label, boardroom.ownershipUnknown]).toEqual(['Not owned', 'Buy $14.99', false]);
    const qhr = page.rows.find((row) => row.product.id === 'qhr');
    expect(qhr.state.detail).toBe('Desktop build not owned');
  });

  test('a game the player owns, or that free access opens, is no guess', () => {
    const owned = unknown({ entitlements: owning('boardroom-gambit') }).rows.find((row) => row.product.id === 'boardroom-gambit');
    expect(owned.ownershipUnknown).toBe(false);
    const free = unknown({ freeAccess: { on: true, endsAt: null } }).rows.find((row) => row.product.id === 'tower-field');
    expect([free.ownershipUnknown, free.owned]).toEqual([false, true]);
  });
});

describe('releases and system rules', () => {
  test.each([
    { version: '1.2.0-Preview.2', channel: 'preview' },
    { version: '1.2.0-preview.15', channel: 'preview' },
    { version: '1.2.0-preview', channel: 'full' },
    { version: '1.2.0', channel: 'full' },
    { version: undefined, channel: 'full' },
  ])('installed version $version is on the $channel channel', ({ version, channel }) => {
    const installs = version ? { qhr: { version } } : {};
    expect(installedChannel(productById('qhr'), installs)).toBe(channel);
  });

  test('the release and artifact follow the installed channel unless one is named', () => {
    const page = state({
      installs: { qhr: { version: '2.12.0-preview.1' } },
      releases: { qhr: release('2.11.0', { 'linux-x64': appimage() }) },
      previews: { qhr: release('2.12.0-preview.2', { 'windows-x64': appimage() }) },
    });
    const qhr = productById('qhr');
    expect(releaseFor(qhr, undefined, page).version).toBe('2.12.0-preview.2');
    expect(releaseFor(qhr, 'full', page).version).toBe('2.11.0');
    expect(artifactFor(qhr, undefined, page)).toBeNull();
    expect(artifactFor(qhr, 'full', page).kind).toBe('appimage');
    expect(artifactFor(qhr, 'full', { ...page, platform: 'browser' })).toBeNull();
  });

  test.each([
    { kind: 'nsis', platform: 'windows', ok: true },
    { kind: 'inno', platform: 'windows', ok: true },
    { kind: 'appimage', platform: 'linux', ok: true },
    { kind: 'deb', platform: 'linux', ok: false },
    { kind: 'dmg', platform: 'macos', ok: true },
    { kind: 'appimage', platform: 'macos', ok: false },
    { kind: 'nsis', platform: 'android', ok: false },
    { kind: 'toString', platform: 'constructor', ok: false },
  ])('$kind installs on $platform: $ok', ({ kind, platform, ok }) => {
    expect(kindInstallable(kind, platform)).toBe(ok);
  });

  test('executables per system', () => {
    expect(executableFor(productById('boardroom-gambit'), 'linux')).toBe('BoardroomGambit/BoardroomGambit.AppImage');
    expect(executableFor(productById('boardroom-gambit'), 'macos')).toBeNull();
    expect(executableFor(productById('ballotwright'), 'windows')).toBeNull();
  });
});

test.each([
  { cents: 1499, currency: 'usd', text: '$14.99' },
  { cents: 99, currency: 'USD', text: '$0.99' },
  { cents: 300, currency: 'eur', text: '€3.00' },
  { cents: 1000, currency: 'not a code', text: '10.00 NOT A CODE' },
  { cents: 500, currency: '', text: '5.00' },
])('formatPrice($cents, "$currency") is "$text"', ({ cents, currency, text }) => {
  expect(formatPrice(cents, currency)).toBe(text);
});
