// Page state for screen tests, turned into rows by the page's own derivation (derivePage, hence
// buildRow), so that a screen is tested with what the page really computes and never with a row
// written by hand.
import { fallbackCatalog } from '../src/products/catalog.js';
import { freeAccessOff } from '../src/state/free-access.js';
import { derivePage } from '../src/state/derived.js';

// For tests in folders below state/ (products/), which build queues only through the page state.
export { newQueueEntry } from '../src/state/queue-entries.js';

// A moment inside every sample period of the tests (free access, feed windows).
export const TEST_NOW = Date.parse('2026-11-20T12:00:00Z');

// The fallback catalogue priced in euros, as a live catalogue in another currency would be.
export const EURO_CATALOG = Object.freeze({
  ...fallbackCatalog,
  products: fallbackCatalog.products.map((product) => ({ ...product, currency: 'eur' })),
  subscriptions: fallbackCatalog.subscriptions.map((tier) => ({ ...tier, currency: 'eur' })),
});

export const owning = (...ids) => Object.fromEntries(ids.map((id) => [id, 'owned']));

export function release(version, artifacts, fields = {}) {
  return { name: 'x', version, tag: `v${version}`, publishedAt: '2026-11-12T05:07:02Z', notesUrl: null, artifacts, ...fields };
}

export const appimage = (size = 67062558) => ({ name: 'g.AppImage', kind: 'appimage', url: 'https://rozavudi.com/g.AppImage', size, sha256: 'ab' });
export const deb = (size = 31457280) => ({ name: 'g.deb', kind: 'deb', url: 'https://rozavudi.com/g.deb', size, sha256: 'ef' });
export const installed = (version, installedAt = 1) => ({ version, executable: 'x', installedAt });

// App's state fields on a Linux desktop with nothing signed in, installed or queued, once the
// release manifest has answered; `changes` replaces any of them (catalog is App's { catalog, live }).
export function pageState(changes = {}) {
  return {
    session: null,
    entitlements: {},
    freeAccess: freeAccessOff,
    platform: 'linux',
    releases: {},
    previews: {},
    installs: {},
    queue: [],
    installDetails: {},
    playtimes: {},
    catalog: { catalog: fallbackCatalog, live: false },
    releaseChecked: {},
    releaseFailed: {},
    manifestChecked: true,
    manifestFailed: false,
    busyIds: [],
    purchasesUnknown: false,
    ...changes,
  };
}

// The page state of pageState(changes) as `state`, with everything derivePage computes from it:
// rows, libraryRows, effectiveEntitlements, rowState and the rest.
export function pageOf(changes = {}, now = TEST_NOW) {
  const state = pageState(changes);
  return { state, ...derivePage(state, now) };
}

// The product row of one product id, as the page builds it.
export function rowOf(id, changes = {}, now = TEST_NOW) {
  const row = pageOf(changes, now).rows.find((candidate) => candidate.product.id === id);
  if (!row) throw new Error(`No row for ${id} in this page state.`);
  return row;
}
