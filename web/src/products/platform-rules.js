// What each system can install and start.

const INSTALLABLE = { windows: ['nsis', 'inno'], linux: ['appimage'], macos: ['dmg'] };
const ARTIFACT_KEYS = { windows: 'windows-x64', linux: 'linux-x64', macos: 'macos-arm64', android: 'android' };

export function kindInstallable(kind, platform) {
  return Object.hasOwn(INSTALLABLE, platform) && INSTALLABLE[platform].includes(kind);
}

export function executableFor(product, platform) {
  const executables = product?.executables;
  if (!executables || !Object.hasOwn(executables, platform)) return null;
  return executables[platform] ?? null;
}

export function artifactKeyFor(platform) {
  return ARTIFACT_KEYS[platform] ?? null;
}
