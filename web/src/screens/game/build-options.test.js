import { describe, expect, test, vi } from 'vitest';
import { productById } from '../../products/table.js';
import { buildOptions, canReinstall } from './build-options.js';

vi.mock('../../lib/native.js', () => ({ isDesktopShell: true, invokeCommand: vi.fn() }));

const artifact = (kind, sha256 = 'ab12') => ({ name: 'file', kind, url: 'https://x.test/f', size: 1, sha256 });
const release = (version, artifacts) => ({ name: 'Rarod Aruruz', version, artifacts });
const QHR = productById('qhr');

const FULL = { qhr: release('2.11.0', { 'linux-x64': artifact('appimage'), 'macos-arm64': artifact('dmg') }) };
const PREVIEW = { qhr: release('2.12.0-preview.3', { 'linux-x64': artifact('appimage'), 'macos-arm64': artifact('dmg') }) };

function setUp({ installed = null, releases = FULL, previews = PREVIEW, platform = 'linux' } = {}) {
  const state = {
    platform,
    releases,
    previews,
    installs: installed ? { qhr: { version: installed, executable: 'x', installedAt: 1 } } : {},
    effectiveEntitlements: { 'qhr-client': 'owned' },
  };
  return { row: { product: QHR, desktop: QHR, owned: true, installedVersion: installed }, state };
}

const shown = (options) => options.map((o) => [o.channel, o.label, o.version, o.current, o.action]);

describe('buildOptions', () => {
  test.each([
    { name: 'nothing installed', setup: {}, options: [['full', 'Full', '2.11.0', false, 'Install'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Install']] },
    { name: 'the full build installed', setup: { installed: '2.11.0' }, options: [['full', 'Full', '2.11.0', true, 'Reinstall'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Switch']] },
    { name: 'an older build installed', setup: { installed: '2.10.4' }, options: [['full', 'Full', '2.11.0', false, 'Switch'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Switch']] },
    { name: 'a preview installed, no preview release known', setup: { installed: '2.12.0-Preview.2', previews: {} }, options: [['full', 'Full', '2.11.0', false, 'Switch']] },
    { name: 'no preview in sight', setup: { installed: '2.11.0', previews: {} }, options: [] },
    { name: 'an installed version ending in "-preview" alone', setup: { installed: '2.12.0-preview', previews: {} }, options: [] },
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
    { name: 'disk images on macOS', setup: { installed: '2.11.0', platform: 'macos' }, options: [['full', 'Full', '2.11.0', true, 'Download'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Download']] },
  ])('$name', ({ setup, options }) => {
    const { row, state } = setUp(setup);
    expect(shown(buildOptions(row, state, true))).toEqual(options);
  });

  test.each([
    { name: 'no desktop product', changes: { desktop: null }, inShell: true },
    { name: 'not owned', changes: { owned: false }, inShell: true },
    { name: 'outside the shell', changes: {}, inShell: false },
  ])('nothing for $name', ({ changes, inShell }) => {
    const { row, state } = setUp();
    expect(buildOptions({ ...row, ...changes }, state, inShell)).toEqual([]);
  });

  test('a desktop app with its own setup reads "Download"', () => {
    const app = productById('revaz-avovuvod');
    const state = {
      platform: 'windows',
      installs: {},
      releases: { 'revaz-avovuvod': release('1.0.0', { 'windows-x64': artifact('nsis') }) },
      previews: { 'revaz-avovuvod': release('1.1.0-preview.1', { 'windows-x64': artifact('nsis') }) },
    };
    expect(shown(buildOptions({ desktop: app, owned: true, installedVersion: null }, state, true)).map((o) => o[4])).toEqual(['Download', 'Download']);
  });
});

describe('canReinstall', () => {
  test('needs a verified installer for this system', () => {
    const { row, state } = setUp({ installed: '2.11.0' });
    expect(canReinstall(row, state)).toBe(true);
    expect(canReinstall(row, { ...state, releases: { qhr: release('2.11.0', { 'linux-x64': artifact('appimage', '') }) } })).toBe(false);
    expect(canReinstall({ ...row, desktop: null }, state)).toBe(false);
  });

  test('a Mac account download is no reinstall', () => {
    const boardroom = productById('boardroom-gambit');
    const state = { platform: 'macos', installs: {}, releases: {}, previews: {}, effectiveEntitlements: { 'boardroom-gambit': 'owned' } };
    expect(canReinstall({ desktop: boardroom }, state)).toBe(false);
  });
});
