// The page's three local-storage keys. Storage that cannot be read or written counts as empty and
// a failed write is skipped: the page works the same, it only forgets across restarts.

export const SESSION_KEY = 'rozavudi.launcher.session';
export const ENTITLEMENTS_KEY = 'rozavudi.launcher.entitlements';
export const GUEST_KEY = 'rozavudi.launcher.guest';

function storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readStored(key) {
  try {
    const text = storage()?.getItem(key);
    return text == null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function writeStored(key, value) {
  try {
    storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // Full or forbidden storage: nothing to tell the player.
  }
}

export function removeStored(key) {
  try {
    storage()?.removeItem(key);
  } catch {
    // As for writes.
  }
}

export function storedGuest() {
  return readStored(GUEST_KEY) === '1';
}
