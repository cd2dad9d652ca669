// The store catalogue's load: the platform's catalogue through the native side (or its public
// address in a plain browser), read by the page, else the built-in one.
import { invokeCommand, isDesktopShell } from '../bridge/calls.js';
import { fallbackCatalog, normalizeCatalog } from '../products/catalog.js';
import { platformAddress } from '../products/hosts.js';

export async function fetchCatalog() {
  if (isDesktopShell) return invokeCommand('fetch_live_catalog');
  const response = await fetch(platformAddress('/account/api/catalog'));
  if (!response.ok) throw new Error(`The store catalog returned ${response.status}`);
  return response.json();
}

// Never fails: a catalogue without one usable product gives the fallback, marked not live.
export async function loadCatalog() {
  try {
    const catalog = normalizeCatalog(await fetchCatalog());
    if (catalog && catalog.products.length > 0) return { catalog, live: true };
  } catch {
    // The fallback below stands in for a catalogue that could not be fetched.
  }
  return { catalog: fallbackCatalog, live: false };
}
