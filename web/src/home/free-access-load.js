// The free-access status's load, beside the home feed's: through the native side, or from the
// platform's public address in a plain browser.

import { invokeCommand, isDesktopShell } from '../bridge/calls.js';
import { platformAddress } from '../products/hosts.js';
import { normalizeFreeAccess } from '../state/free-access.js';

// The launcher answers a platform that gave an unexpected status with `on` false alone, without
// the `endsAt` that every status it read carries: no status came, as when the platform was out of
// reach.
const isStatusReply = (value) => value === null || typeof value !== 'object' || Object.hasOwn(value, 'endsAt');

export async function fetchFreeAccess() {
  if (isDesktopShell) {
    const reply = await invokeCommand('free_access_status');
    if (!isStatusReply(reply)) throw new Error('The platform gave no free-access status.');
    return normalizeFreeAccess(reply);
  }
  const response = await fetch(platformAddress('/account/api/free-access'));
  if (!response.ok) throw new Error(`The free-access status returned ${response.status}`);
  return normalizeFreeAccess(await response.json());
}

// Never fails: gives null when no status could be had, so that the page keeps the one it has
// (off until the first answer).
export async function loadFreeAccess() {
  try {
    return await fetchFreeAccess();
  } catch {
    return null;
  }
}
