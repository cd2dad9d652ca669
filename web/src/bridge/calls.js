// The page's only way to the native side. Every bridge chunk is loaded on first use and once;
// outside the desktop shell (a plain browser showing the demo) nothing is loaded and the
// operations answer with their fixed refusals.

import { progressReporter } from './update-progress.js';

export const NEEDS_LAUNCHER = 'This action needs the desktop launcher.';
export const UPDATES_NEED_LAUNCHER = 'Updates need the desktop launcher.';
export const NO_UPDATE = 'No update is available.';

// The native side injects its bridge object at document start, before any module runs.
export const isDesktopShell = typeof window !== 'undefined' && window.__ROZAVUDI__ != null;

// A failed load is forgotten so that the next use tries again instead of failing for good.
function once(load) {
  let loading = null;
  return () => {
    loading ??= load().catch((failure) => {
      loading = null;
      throw failure;
    });
    return loading;
  };
}

const loadCore = once(() => import('./framework/core.js'));
const loadEvents = once(() => import('./framework/event.js'));
const loadUpdater = once(() => import('./framework/updater.js'));
const loadProcess = once(() => import('./framework/process.js'));

export async function invokeCommand(name, args = {}) {
  if (!isDesktopShell) throw new Error(NEEDS_LAUNCHER);
  const { invoke } = await loadCore();
  return invoke(name, args ?? {});
}

export function errorText(failure) {
  if (failure instanceof Error) return failure.message;
  try {
    return String(failure);
  } catch {
    // An object without a prototype has no text of its own.
    return Object.prototype.toString.call(failure);
  }
}

// Only web pages leave the page: a javascript: or data: address opened from here would run with
// the page's own origin.
function isWebAddress(address) {
  try {
    const { protocol } = new URL(address);
    return protocol === 'https:' || protocol === 'http:';
  } catch {
    return false;
  }
}

// showToast is the frame's toast setter; inside the shell it receives the message once the page
// is open, or the failure's text.
export async function openUrl(address, message, showToast = () => {}) {
  if (!isDesktopShell) {
    if (isWebAddress(address)) window.open(address, '_blank', 'noopener,noreferrer');
    return;
  }
  await openExternal(address, message, showToast);
}

// Asks the native side through `invoke` to open the address in the player's browser; showToast
// receives the message once it is open, or the failure's text.
export async function openExternal(address, message, showToast = () => {}, invoke = invokeCommand) {
  try {
    await invoke('open_external', { url: address });
  } catch (failure) {
    showToast(errorText(failure));
    return;
  }
  if (message) showToast(message);
}

// Resolves to the function that ends the subscription. Outside the shell nothing is ever
// delivered and ending does nothing.
async function subscribe(event, onPayload) {
  if (!isDesktopShell) return () => {};
  const { listen } = await loadEvents();
  return listen(event, ({ payload }) => onPayload(payload));
}

// onCode receives the sign-in code as text.
export function subscribeSignInCode(onCode) {
  return subscribe('sign-in-code', onCode);
}

// onProgress receives { productId, downloaded, total }.
export function subscribeInstallProgress(onProgress) {
  return subscribe('install-progress', onProgress);
}

export async function checkLauncherUpdate() {
  if (!isDesktopShell) return null;
  const { check } = await loadUpdater();
  const update = await check();
  if (!update) return null;
  return { version: update.version, notes: update.body ?? '', date: update.date ?? null };
}

// report receives the download fraction (0 to 1) or null while the size is unknown. Once the
// update is installed the launcher restarts, so on success the promise normally never settles.
export async function installLauncherUpdate(report = () => {}) {
  if (!isDesktopShell) throw new Error(UPDATES_NEED_LAUNCHER);
  const { check } = await loadUpdater();
  const update = await check();
  if (!update) throw new Error(NO_UPDATE);
  await update.downloadAndInstall(progressReporter(report));
  const { relaunch } = await loadProcess();
  await relaunch();
}
