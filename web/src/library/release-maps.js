// How the release manifest and the account-release lookups share `releases` and `previews`:
// account-gated products take their releases only from the lookups.
import { isMap } from '../lib/is-map.js';
import { PRODUCTS } from '../products/table.js';

const GATED = new Set(PRODUCTS.filter((product) => product.authenticatedDownload).map((product) => product.id));

// current: the page's map now; fromManifest: the manifest's `products` or `previews`.
export function mergeManifest(current, fromManifest) {
  const merged = {};
  if (isMap(fromManifest)) {
    for (const [id, release] of Object.entries(fromManifest)) if (!GATED.has(id)) merged[id] = release;
  }
  for (const [id, release] of Object.entries(current ?? {})) if (GATED.has(id)) merged[id] = release;
  return merged;
}

export function withEntry(map, id, value) {
  const next = { ...map };
  if (value == null) delete next[id];
  else next[id] = value;
  return next;
}

export function withoutIds(map, ids) {
  if (!ids.some((id) => Object.hasOwn(map, id))) return map;
  const next = { ...map };
  for (const id of ids) delete next[id];
  return next;
}

// failures: product id to the channels ({ full, preview }) whose latest lookup failed with no
// answer since. Gives the map with one channel marked failed or cleared; a product with no
// failed channel has no entry.
export function withLookupOutcome(failures, id, channel, failed) {
  const channels = { ...failures[id], [channel]: failed };
  if (!failed) delete channels[channel];
  const next = { ...failures };
  if (Object.keys(channels).length === 0) {
    if (!Object.hasOwn(failures, id)) return failures;
    delete next[id];
  } else {
    next[id] = channels;
  }
  return next;
}

// The products whose releases come from the account: visible, account-gated, with an
// entitlement id to ask for.
export function accountGatedProducts(visible) {
  return visible.filter((product) => product.authenticatedDownload && product.entitlementIds.length > 0);
}
