// The Full and Preview builds that a game page offers to install, switch to or reinstall.

import { isDesktopShell } from '../../bridge/calls.js';
import { kindInstallable } from '../../products/platform-rules.js';
import { artifactFor, installedChannel, releaseFor } from '../../products/releases.js';
import { canInstall, macAccountDownload } from '../../products/rows.js';

const CHANNELS = [
  ['full', 'Full'],
  ['preview', 'Preview'],
];

// row: a product row. state: the page-state fields the product rows read (platform, installs,
// releases, previews, effectiveEntitlements).
export function buildOptions(row, state, inShell = isDesktopShell) {
  const desktop = row.desktop;
  if (!desktop || !row.owned || !inShell) return [];
  // With no preview build in sight there is no channel to choose.
  if (!state.previews?.[desktop.id] && installedChannel(desktop, state.installs) !== 'preview') return [];
  const options = [];
  for (const [channel, label] of CHANNELS) {
    const release = releaseFor(desktop, channel, state);
    const artifact = artifactFor(desktop, channel, state);
    if (!release || !artifact?.sha256 || !kindInstallable(artifact.kind, state.platform)) continue;
    const current = row.installedVersion === release.version;
    let action;
    if (artifact.kind === 'dmg' || desktop.registryApp) action = 'Download';
    else if (current) action = 'Reinstall';
    else if (row.installedVersion != null) action = 'Switch';
    else action = 'Install';
    options.push({ channel, label, version: release.version, current, action });
  }
  return options;
}

// "Reinstall" needs a verified installer; a Mac account download is no installer the page runs.
export function canReinstall(row, state) {
  return row.desktop != null && canInstall(row.desktop, state) && !macAccountDownload(row.desktop, state);
}
