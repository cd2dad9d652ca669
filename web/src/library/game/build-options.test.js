import { describe, expect, test, vi } from 'vitest';
import { installed, owning, pageOf } from '../../../test/page-state.js';
import { buildOptions, canReinstall } from './build-options.js';

vi.mock('../../bridge/calls.js', () => ({ isDesktopShell: true, invokeCommand: vi.fn() }));

const artifact = (kind, sha256 = 'ab12') => ({ name: 'file', kind, url: 'https://x.test/f', size: 1, sha256 });
const release = (version, artifacts) => ({ name: 'Rarod Aruruz', version, artifacts });

const FULL = { qhr: release('2.11.0', { 'linux-x64': artifact('appimage'), 'macos-arm64': artifact('dmg') }) };
const PREVIEW = { qhr: release('2.12.0-preview.3', { 'linux-x64': artifact('appimage'), 'macos-arm64': artifact('dmg') }) };

// The row of `id` and the state buildRow read, from a page on which Rarod Aruruz is owned and has
// a full and a preview build; `page` replaces page-state fields.
function setUp({ version = null, id = 'qhr', ...page } = {}) {
  const { rows, rowState } = pageOf({
    releases: FULL,
    previews: PREVIEW,
    installs: version ? { qhr: installed(version) } : {},
    entitlements: owning('qhr-client'),
    ...page,
  });
  return { row: rows.find((row) => row.product.id === id), state: rowState };
}

const shown = (options) => options.map((o) => [o.channel, o.label, o.version, o.current, o.action]);

describe('buildOptions', () => {
  test.each([
    { name: 'nothing installed', setup: {}, options: [['full', 'Full', '2.11.0', false, 'Install'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Install']] },
    { name: 'the full build installed', setup: { version: '2.11.0' }, options: [['full', 'Full', '2.11.0', true, 'Reinstall'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Switch']] },
    { name: 'an older build installed', setup: { version: '2.10.4' }, options: [['full', 'Full', '2.11.0', false, 'Switch'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Switch']] },
    { name: 'a preview installed, no preview release known', setup: { version: '2.12.0-Preview.2', previews: {} }, options: [['full', 'Full', '2.11.0', false, 'Switch']] },
    { name: 'no preview in sight', setup: { version: '2.11.0', previews: {} }, options: [] },
    { name: 'an installed version ending in "-preview" alone', setup: { version: '2.12.0-preview', previews: {} }, options: [] },
    {
      name: 'a preview without a checksum',
      setup: { previews: { qhr: release('3.0.0-preview.1', { 'linux-x64': artifact('appimage', '') }) } },
      options: [['full', 'Full', '2.11.0', false, 'Install']],
    },
    {
      name: 'a full build of a kind this system refuses',
      setup: { releases: { qhr: release('2.11.0', { 'linux-x64': artifact('nsis') }) } },
      options: [['preview', 'Preview', '2.12.0-preview.3', false, 'Install']],
    },
    { name: 'disk images on macOS', setup: { version: '2.11.0', platform: 'macos' }, options: [['full', 'Full', '2.11.0', true, 'Download'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Download']] },
  ])('$name', ({ setup, options }) => {
    const { row, state } = setUp(setup);
    expect(shown(buildOptions(row, state, true))).toEqual(options);
  });

  test.each([
    { name: 'no desktop product', page: { platform: 'browser' }, inShell: true },
    { name: 'not owned', page: { entitlements: {} }, inShell: true },
    { name: 'outside the shell', page: {}, inShell: false },
  ])('nothing for $name', ({ page, inShell }) => {
    const { row, state } = setUp(page);
    expect(buildOptions(row, state, inShell)).toEqual([]);
  });

  test('a desktop app with its own setup reads "Download"', () => {
    const { row, state } = setUp({
      id: 'ballotwright',
      platform: 'windows',
      releases: { 'revaz-avovuvod': release('1.0.0', { 'windows-x64': artifact('nsis') }) },
      previews: { 'revaz-avovuvod': release('1.1.0-preview.1', { 'windows-x64': artifact('nsis') }) },
    });
    expect(row.desktop.id).toBe('revaz-avovuvod');
    expect(shown(buildOptions(row, state, true)).map((o) => o[4])).toEqual(['Download', 'Download']);
  });
});

describe('canReinstall', () => {
  test('needs a verified installer for this system', () => {
    const { row, state } = setUp({ version: '2.11.0' });
    expect(canReinstall(row, state)).toBe(true);
    const unverified = setUp({ version: '2.11.0', releases: { qhr: release('2.11.0', { 'linux-x64': artifact('appimage', '') }) } });
    expect(canReinstall(unverified.row, unverified.state)).toBe(false);
    const elsewhere = setUp({ version: '2.11.0', platform: 'browser' });
    expect(canReinstall(elsewhere.row, elsewhere.state)).toBe(false);
  });

  test('a Mac account download is no reinstall', () => {
    const { row, state } = setUp({ id: 'boardroom-gambit', platform: 'macos', releases: {}, previews: {}, entitlements: owning('boardroom-gambit') });
    expect(row.action.label).toBe('Download for Mac');
    expect(canReinstall(row, state)).toBe(false);
  });
});
