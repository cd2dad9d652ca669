// The Full and Preview builds that a game page offers to install, switch to or reinstall.

const CHANNELS = [
  ['full', 'Full'],
  ['preview', 'Preview'],
];

// row: a product row. lookups: the product helpers bound to the page state
// (releaseFor(product, channel), artifactFor(product, channel), installedChannel(product),
// kindInstallable(kind, platform)), with `platform`, `previews` and `inShell`.
export function buildOptions(row, lookups) {
  const { inShell, platform, previews, releaseFor, artifactFor, installedChannel, kindInstallable } = lookups;
  const desktop = row.desktop;
  if (!desktop || !row.owned || !inShell) return [];
  // With no preview build in sight there is no channel to choose.
  if (!previews?.[desktop.id] && installedChannel(desktop) !== 'preview') return [];
  const options = [];
  for (const [channel, label] of CHANNELS) {
    const release = releaseFor(desktop, channel);
    const artifact = artifactFor(desktop, channel);
    if (!release || !artifact?.sha256 || !kindInstallable(artifact.kind, platform)) continue;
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
