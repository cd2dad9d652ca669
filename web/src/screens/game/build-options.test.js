import { describe, expect, test } from 'vitest';
import { buildOptions } from './build-options.js';

const artifact = (kind, sha256 = 'ab12') => ({ name: 'file', kind, url: 'https://x.test/f', size: 1, sha256 });
const qhr = { id: 'qhr', title: 'Rarod Aruruz' };

// A stand-in for the page's product helpers: releases and previews of one product, on Linux.
function lookups({ releases = {}, previews = {}, installedVersion = null, inShell = true, platform = 'linux' } = {}) {
  const release = (channel) => (channel === 'preview' ? previews : releases);
  return {
    inShell,
    platform,
    previews,
    releaseFor: (product, channel) => release(channel)[product.id] ?? null,
    artifactFor: (product, channel) => release(channel)[product.id]?.artifacts?.['linux-x64'] ?? null,
    installedChannel: () => (/-preview\.\d+$/i.test(installedVersion ?? '') ? 'preview' : 'full'),
    kindInstallable: (kind, system) => system === 'linux' && kind === 'appimage',
  };
}

const row = (installedVersion, changes = {}) => ({ product: qhr, desktop: qhr, owned: true, installedVersion, ...changes });
const full = { qhr: { version: '2.11.0', artifacts: { 'linux-x64': artifact('appimage') } } };
const preview = { qhr: { version: '2.12.0-preview.3', artifacts: { 'linux-x64': artifact('appimage') } } };

describe('buildOptions', () => {
  test.each([
    { name: 'nothing installed', installed: null, releases: full, previews: preview, options: [['full', 'Full', '2.11.0', false, 'Install'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Install']] },
    { name: 'the full build installed', installed: '2.11.0', releases: full, previews: preview, options: [['full', 'Full', '2.11.0', true, 'Reinstall'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Switch']] },
    { name: 'an older build installed', installed: '2.10.4', releases: full, previews: preview, options: [['full', 'Full', '2.11.0', false, 'Switch'], ['preview', 'Preview', '2.12.0-preview.3', false, 'Switch']] },
    { name: 'a preview installed with no preview release known', installed: '2.12.0-Preview.2', releases: full, previews: {}, options: [['full', 'Full', '2.11.0', false, 'Switch']] },
    { name: 'no preview in sight', installed: '2.11.0', releases: full, previews: {}, options: [] },
    { name: 'a preview without a checksum', installed: null, releases: full, previews: { qhr: { version: '3.0.0-preview.1', artifacts: { 'linux-x64': artifact('appimage', '') } } }, options: [['full', 'Full', '2.11.0', false, 'Install']] },
    { name: 'a full build of a kind this system refuses', installed: null, releases: { qhr: { version: '2.11.0', artifacts: { 'linux-x64': artifact('nsis') } } }, previews: preview, options: [['preview', 'Preview', '2.12.0-preview.3', false, 'Install']] },
  ])('$name', ({ installed, releases, previews, options }) => {
    const shown = buildOptions(row(installed), lookups({ releases, previews, installedVersion: installed }));
    expect(shown.map((o) => [o.channel, o.label, o.version, o.current, o.action])).toEqual(options);
  });

  test.each([
    { name: 'no desktop product', row: row(null, { desktop: null }), inShell: true },
    { name: 'not owned', row: row(null, { owned: false }), inShell: true },
    { name: 'outside the shell', row: row(null), inShell: false },
  ])('nothing for $name', ({ row: shownRow, inShell }) => {
    expect(buildOptions(shownRow, lookups({ releases: full, previews: preview, inShell }))).toEqual([]);
  });

  test('a disk image or a desktop app with its own setup reads "Download"', () => {
    const dmg = { qhr: { version: '2.11.0', artifacts: { 'linux-x64': artifact('dmg') } } };
    const onMac = { ...lookups({ releases: dmg, previews: preview }), kindInstallable: () => true };
    expect(buildOptions(row('2.11.0'), onMac).map((o) => o.action)).toEqual(['Download', 'Switch']);
    const registryApp = { ...qhr, registryApp: true };
    const shown = buildOptions(row('2.11.0', { desktop: registryApp }), lookups({ releases: full, previews: preview }));
    expect(shown.map((o) => o.action)).toEqual(['Download', 'Download']);
  });
});
