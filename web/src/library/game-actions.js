// The game operations that every screen reaches through a row's primary action or a game page:
// launching an installed game, playing a browser game, opening the game's folder, uninstalling
// (the installs hook's), and checking for builds (the builds hook's). They run with their hook's
// setters, passed in with the bridge they use.

import { errorText, isDesktopShell as inDesktopShell } from '../bridge/calls.js';
import { executableFor } from '../products/platform-rules.js';

// What the native side answers a launch of a game whose files are no longer where its install
// record says: the install root, the game's folder or its executable went missing.
const FILES_GONE = new Set(['That game is not installed yet.', 'The game executable is missing.', 'The install directory does not exist yet.']);

// The sentence shown for a failed launch of `title`. The native side's sentences about missing
// files cannot name the game, and "yet" misleads about a game that was installed: the page says
// which game has gone. Any other failure is shown as it came.
export function launchFailureText(title, failure) {
  const text = errorText(failure);
  return FILES_GONE.has(text) ? `${title} is no longer installed: its files are gone.` : text;
}

// The native side starts the game and counts its play time; the page learns that it runs only
// through the play-time poll. busyIds covers the launch request itself, which may wait seconds for
// the platform's handoff code; a launch that answered goes to setLaunches, so that the game counts
// as running until the poll has been asked again. busyIds: the product ids whose launch is under
// way when the player asked; a game is not launched a second time meanwhile. A launch of an
// installed game that fails has most often found its files gone ("That game is not installed
// yet."): rereadInstalls asks what is installed again, so that the page shows what is there.
export async function launchGame(
  product,
  { invokeCommand, busyIds = [], setBusyIds, setLaunches, rereadInstalls = () => {}, showToast, platform, isDesktopShell = inDesktopShell },
) {
  if (busyIds.includes(product.id)) return;
  let command;
  let args;
  if (product.registryApp) {
    if (!isDesktopShell) {
      showToast('Launching installed apps needs the desktop launcher.');
      return;
    }
    command = 'launch_desktop_app';
    args = { productId: product.id, handoffClientId: product.handoffClientId ?? null };
  } else {
    const executable = executableFor(product, platform);
    if (!executable) {
      showToast(`No ${platform} build is configured for ${product.title}.`);
      return;
    }
    if (!isDesktopShell) {
      showToast('Launching installed games needs the desktop launcher. Use Play in browser in this preview.');
      return;
    }
    command = 'launch_product';
    args = { productId: product.id, executable, handoffClientId: product.handoffClientId ?? null };
  }
  setBusyIds((current) => [...current, product.id]);
  try {
    await invokeCommand(command, args);
    setLaunches((current) => [...current, { productId: product.id }]);
    showToast(`Launched ${product.title}.`);
  } catch (failure) {
    if (command === 'launch_product') {
      showToast(launchFailureText(product.title, failure));
      rereadInstalls();
    } else {
      showToast(errorText(failure));
    }
  } finally {
    setBusyIds((current) => current.filter((id) => id !== product.id));
  }
}

// Inside the launcher a browser game gets a window of its own, whose time counts as play time.
export async function playInBrowser(product, { invokeCommand, showToast, isDesktopShell = inDesktopShell, openTab = defaultOpenTab }) {
  if (!product.webUrl) return;
  if (!isDesktopShell) {
    openTab(product.webUrl);
    return;
  }
  try {
    await invokeCommand('open_web_game', { productId: product.id, url: product.webUrl, title: product.title });
  } catch (failure) {
    showToast(errorText(failure));
  }
}

function defaultOpenTab(address) {
  window.open(address, '_blank', 'noopener,noreferrer');
}

// productId null opens the install root itself.
export async function openInstallFolder(productId, { invokeCommand, showToast }) {
  try {
    await invokeCommand('open_install_folder', { productId });
  } catch (failure) {
    showToast(`Open folder: ${errorText(failure)}`);
  }
}

export async function uninstallProduct(product, { invokeCommand, setInstalls, showToast }) {
  try {
    await invokeCommand('uninstall_product', { productId: product.id });
  } catch (failure) {
    showToast(`Uninstall: ${errorText(failure)}`);
    return;
  }
  setInstalls((installs) => {
    const { [product.id]: removed, ...rest } = installs;
    return rest;
  });
  showToast(`Uninstalled ${product.title}. Your saves were not touched.`);
}

// Reloads the release manifest and the account releases (the builds hook's loads follow
// `buildCheck`); the check of `product`, the game page's desktop product, lasts until its own
// lookups are back.
export function checkForBuilds(product, { setBuildCheck, setCheckingIds, showToast }) {
  setCheckingIds((current) => (current.includes(product.id) ? current : [...current, product.id]));
  setBuildCheck((count) => count + 1);
  showToast('Checking for new builds…');
}
