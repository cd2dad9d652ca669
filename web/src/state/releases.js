// How the release manifest and the account-release lookups share `releases` and `previews`:
// account-gated products take their releases only from the lookups.
import { PRODUCTS } from '../products/table.js';

const GATED = new Set(PRODUCTS.filter((product) => product.authenticatedDownload).map((product) => product.id));

const isMap = (value) => value != null && typeof value === 'object' && !Array.isArray(value);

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

// The products whose releases come from the account: visible, account-gated, with an
// entitlement id to ask for.
export function accountGatedProducts(visible) {
  return visible.filter((product) => product.authenticatedDownload && product.entitlementIds.length > 0);
}
