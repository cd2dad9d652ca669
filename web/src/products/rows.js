// One row per main product: its state badge, its primary action with the exact label, and the
// figures the screens show. Rows are rebuilt from the page state on every render, so they follow
// every answer, progress event and sign-in at once.
//
// `state` holds the page-state fields the rows read: platform, entitlements, effectiveEntitlements,
// releases, previews, installs, installDetails, playtimes, catalog (the catalogue itself, or
// null), releaseChecked, releaseFailed, manifestChecked, manifestFailed, busyIds, launchedIds,
// freeIds, freeText and purchasesUnknown; and of the queue only `downloads`, the products with an
// active entry, each with its fraction downloaded or null (state/queue-entries.js gives it:
// products/ sits below state/).
import { formatBytes } from '../lib/format.js';
import { libraryProducts, ownsNative, visibleProducts } from './ownership.js';
import { executableFor, kindInstallable } from './platform-rules.js';
import { formatPrice } from './price.js';
import { artifactFor, releaseAnswerOf, releaseFor } from './releases.js';
import { productById } from './table.js';
import { isNewer } from './versions.js';

const MIB = 1048576;

export const BUILDS_NOT_CHECKED = 'Could not check builds';

// What a paid game says while nobody knows whether the player owns it (purchasesUnknown) and it
// is not installed: neither that the player lacks it nor an offer to buy it.
export const OWNERSHIP_UNCHECKED = 'Ownership not checked';
const DESKTOP_OWNERSHIP_UNCHECKED = 'Desktop build ownership not checked';

// The label of an owned account-gated game that cannot be installed yet: only an answer of its
// full-channel lookup says that there is no build; a lookup that failed before any answer says so.
function awaitingBuildLabel(desktop, state) {
  if (state.releaseChecked?.[desktop.id]) return 'No Full build available';
  if (state.releaseFailed?.[desktop.id]?.full) return BUILDS_NOT_CHECKED;
  return 'Checking...';
}

export function desktopProductOf(product, platform) {
  let desktop = null;
  if (product.companion) desktop = productById(product.companion);
  else if (product.delivery === 'native') desktop = product;
  return desktop && desktop.platforms.includes(platform) ? desktop : null;
}

// A Mac player who owns an account-gated game without a checksummed disk image downloads it from
// the account page instead.
export function macAccountDownload(product, state) {
  if (state.platform !== 'macos' || !product.browserDownloadUrl) return false;
  if (!ownsNative(product, state.effectiveEntitlements)) return false;
  const artifact = artifactFor(product, undefined, state);
  return !(artifact?.sha256 && kindInstallable(artifact.kind, 'macos'));
}

export function canInstall(product, state) {
  if (!product || product.delivery !== 'native') return false;
  if (macAccountDownload(product, state)) return true;
  const artifact = artifactFor(product, undefined, state);
  if (product.registryApp) return artifact != null && state.platform === 'windows';
  return Boolean(artifact?.sha256) && kindInstallable(artifact.kind, state.platform);
}

export function awaitingAccountBuild(product, state) {
  return Boolean(product.authenticatedDownload)
    && ownsNative(product, state.effectiveEntitlements)
    && !state.installs?.[product.id]
    && !canInstall(product, state);
}

export function latestVersionOf(product, state) {
  return releaseFor(product, undefined, state)?.version ?? null;
}

// What an installed game says in place of "Up to date" while its releases have not answered in
// this session (releaseAnswerOf): not seeing an update is no proof that there is none.
const UPDATES_UNCHECKED = { waiting: 'Checking for updates...', failed: 'Could not check for updates' };

export function stateBadge({ hasDesktop, owned, ownershipUnknown, hasWeb, installedVersion, latestVersion, updateAvailable, canInstall: installable, releaseAnswer }) {
  const installed = installedVersion != null;
  if (hasDesktop && owned && installed && updateAvailable) {
    const detail = latestVersion != null
      ? `Installed ${installedVersion}, new ${latestVersion}`
      : `Installed ${installedVersion}`;
    return { kind: 'update', label: 'Update available', detail, tone: 'warn' };
  }
  if (hasDesktop && owned && installed) {
    const unchecked = UPDATES_UNCHECKED[releaseAnswer];
    if (unchecked) return { kind: 'installed', label: `Installed ${installedVersion}`, detail: unchecked, tone: 'muted' };
    return { kind: 'installed', label: `Installed ${installedVersion}`, detail: 'Up to date', tone: 'ok' };
  }
  if (hasWeb) {
    let detail = null;
    if (hasDesktop && owned && installable) detail = 'Desktop app not installed';
    else if (hasDesktop && !owned) detail = ownershipUnknown ? DESKTOP_OWNERSHIP_UNCHECKED : 'Desktop build not owned';
    return { kind: 'web', label: 'Play in browser', detail, tone: 'plain' };
  }
  if (hasDesktop && owned) return { kind: 'not-installed', label: 'Not installed', detail: latestVersion ?? null, tone: 'muted' };
  if (ownershipUnknown) return { kind: 'unchecked', label: OWNERSHIP_UNCHECKED, detail: null, tone: 'muted' };
  return { kind: 'not-owned', label: 'Not owned', detail: null, tone: 'muted' };
}

export function primaryAction(inputs) {
  const { installing, installFraction, hasDesktop, owned, ownershipUnknown, installedVersion, updateAvailable, canLaunch, hasWeb, priceText } = inputs;
  if (installing) {
    const label = installFraction == null ? 'Installing...' : `Installing ${Math.round(installFraction * 100)}%`;
    return { kind: 'none', label };
  }
  if (hasDesktop && owned && installedVersion != null) {
    if (updateAvailable && inputs.canInstall) return { kind: 'update', label: 'Update' };
    if (canLaunch) return { kind: 'launch', label: 'Play' };
  } else if (hasDesktop && owned && inputs.canInstall) {
    return { kind: 'install', label: 'Install' };
  }
  if (hasWeb) return { kind: 'web', label: hasDesktop ? 'Play in browser' : 'Play' };
  if (ownershipUnknown) return { kind: 'none', label: OWNERSHIP_UNCHECKED };
  if (priceText != null) return { kind: 'buy', label: `Buy ${priceText}` };
  return { kind: 'none', label: 'Unavailable' };
}

function localMonthDay(milliseconds) {
  return new Date(milliseconds).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

// A last-played time of 0 stands for "never" (a clock before the epoch), not for 1 January 1970.
const isMoment = (value) => typeof value === 'number' && Number.isFinite(value) && value > 0;

export function buildRow(product, state) {
  const { platform } = state;
  const desktop = desktopProductOf(product, platform);
  const hasDesktop = desktop != null;
  const installedVersion = hasDesktop ? state.installs?.[desktop.id]?.version ?? null : null;
  // While nobody knows what the player owns, a paid game that is not known to be owned may be the
  // player's: installed, it counts as owned, so that it stays listed and playable, as installed
  // games keep working offline; otherwise it claims neither way.
  const ownedKnown = hasDesktop && ownsNative(desktop, state.effectiveEntitlements);
  const ownershipUnknown = hasDesktop && !ownedKnown && state.purchasesUnknown === true;
  const owned = ownedKnown || (ownershipUnknown && installedVersion != null);
  const latestVersion = hasDesktop ? latestVersionOf(desktop, state) : null;
  const installable = hasDesktop && canInstall(desktop, state);
  const hasUpdate = latestVersion != null && installedVersion != null && isNewer(latestVersion, installedVersion);
  const updateAvailable = hasDesktop && hasUpdate && installable;
  const hasWeb = product.webUrl != null;
  const installing = hasDesktop && Object.hasOwn(state.downloads ?? {}, desktop.id);
  const canLaunch = hasDesktop && (Boolean(desktop.registryApp) || executableFor(desktop, platform) != null);
  const edition = product.liveId ? state.catalog?.products?.find((item) => item.id === product.liveId) : null;
  const priceText = edition ? formatPrice(edition.priceCents, edition.currency) : null;

  const inputs = {
    owned,
    ownershipUnknown,
    hasDesktop,
    hasWeb,
    installedVersion,
    latestVersion,
    updateAvailable,
    canInstall: installable,
    installing,
    installFraction: installing ? state.downloads[desktop.id] : null,
    canLaunch,
    priceText,
    releaseAnswer: hasDesktop ? releaseAnswerOf(desktop, state) : 'answered',
  };
  const badge = stateBadge(inputs);
  // Owned and installed, with no update in sight: whether there is none, its releases have not
  // said yet in this session (the badge says so in place of "Up to date").
  const updateUnknown = owned && installedVersion != null && !updateAvailable && inputs.releaseAnswer !== 'answered';
  let action = primaryAction(inputs);
  if (hasDesktop && !installing && awaitingAccountBuild(desktop, state)) {
    action = { kind: 'none', label: awaitingBuildLabel(desktop, state) };
  } else if (hasDesktop && action.kind === 'install' && macAccountDownload(desktop, state)) {
    action = { ...action, label: 'Download for Mac' };
  } else if (platform === 'macos' && action.kind === 'install' && artifactFor(desktop, undefined, state)?.kind === 'dmg') {
    action = { ...action, label: 'Download' };
  }

  let extraDownload = null;
  if (hasDesktop && platform === 'linux') {
    const deb = releaseFor(desktop, undefined, state)?.artifacts?.['linux-deb'];
    if (deb?.sha256 && deb.kind === 'deb') extraDownload = { label: 'Download .deb' };
  }

  let sizeText = 'Web';
  if (hasDesktop) {
    const fromDetails = state.installDetails?.[desktop.id]?.sizeBytes;
    const fromArtifact = artifactFor(desktop, undefined, state)?.size;
    const fromTable = desktop.installSizeMb ? desktop.installSizeMb * MIB : null;
    sizeText = formatBytes(fromDetails ?? fromArtifact ?? fromTable);
  }

  const playtime = state.playtimes?.[product.id] ?? null;
  const lastPlayedAt = isMoment(playtime?.lastPlayedAt)
    ? playtime.lastPlayedAt
    : hasDesktop ? state.installDetails?.[desktop.id]?.lastPlayedAt : null;

  return {
    product,
    desktop,
    title: product.title,
    blurb: product.blurb,
    state: badge,
    action,
    actionDisabled: action.kind === 'none',
    sizeText,
    lastPlayed: isMoment(lastPlayedAt) ? localMonthDay(lastPlayedAt) : '-',
    playtime,
    installedVersion,
    latestVersion,
    updateAvailable,
    updateUnknown,
    owned,
    // Whether the player owns the desktop build could not be checked (installed, it counts as owned).
    ownershipUnknown,
    hasWeb,
    // Its desktop product's launch is under way: every Play of the game waits for it.
    launching: hasDesktop && (state.busyIds ?? []).includes(desktop.id),
    // The game runs, as the play-time poll says, or the launch of its desktop product has just
    // answered and the poll has not been asked since.
    playing: playtime?.running === true || (hasDesktop && (state.launchedIds ?? []).includes(desktop.id)),
    freeText: hasDesktop && (state.freeIds ?? []).includes(desktop.id) ? state.freeText ?? null : null,
    extraDownload,
  };
}

export const OPENING = 'Opening...';
export const NOW_PLAYING = 'Now playing';

// The row's primary button: its action, or "Opening..." and waiting while the game's launch is
// under way, and "Now playing" while the game runs, so that no press starts a second copy of the
// game on the same saves.
export function primaryButton(row) {
  if (row.launching) return { label: OPENING, disabled: true };
  if (row.playing && row.action.kind === 'launch') return { label: NOW_PLAYING, disabled: true };
  return { label: row.action.label, disabled: row.actionDisabled };
}

// The rows of every visible main product, in table order.
export function productRows(state) {
  return visibleProducts(state.entitlements)
    .filter((product) => !product.companionOf)
    .map((product) => buildRow(product, state));
}

// The rows of the library products, and of the installed games that count as owned while the
// purchases are unknown.
export function libraryRows(rows, effectiveEntitlements) {
  const ids = new Set(libraryProducts(effectiveEntitlements).map((product) => product.id));
  return rows.filter((row) => ids.has(row.product.id) || row.owned);
}
