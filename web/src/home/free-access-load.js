// The free-access status's load, beside the home feed's: through the native side, or from the
// platform's public address in a plain browser.

import { invokeCommand, isDesktopShell } from '../bridge/calls.js';
import { platformAddress } from '../products/hosts.js';
import { normalizeFreeAccess } from '../state/free-access.js';

// The launcher answers a platform that gave an unexpected status with `on` false alone, without
// the `endsAt` that every status it read carries. A server error is no such answer: asked so, the
// launcher fails the call instead, as for an answer cut short or unreadable, so that the load
// counts as failed and is asked again.
const isStatusReply = (value) => value === null || typeof value !== 'object' || Object.hasOwn(value, 'endsAt');

const isServerError = (status) => status >= 500 && status <= 599;

// The status, or null when the platform answered with an unexpected status and so gave none (a
// 404: it has none to give). Fails when none could be had, a server error included.
export async function fetchFreeAccess() {
  if (isDesktopShell) {
    const reply = await invokeCommand('free_access_status', { failOnServerError: true });
    return isStatusReply(reply) ? normalizeFreeAccess(reply) : null;
  }
  const response = await fetch(platformAddress('/account/api/free-access'));
  if (isServerError(response.status)) throw new Error(`The free-access status returned ${response.status}.`);
  return response.ok ? normalizeFreeAccess(await response.json()) : null;
}

// Never fails: gives { status, failed }. Without a status (none came, or none could be had) the
// page keeps the one it has (off until the first answer); `failed` says that none could be had,
// so that the feed schedule asks again. A platform that answered without a status did answer.
export async function loadFreeAccess() {
  try {
    return { status: await fetchFreeAccess(), failed: false };
  } catch {
    return { status: null, failed: true };
  }
}
