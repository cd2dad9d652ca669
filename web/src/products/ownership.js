// Who owns what, and which products a player sees. `map` is an entitlement map (id -> text);
// only the value "owned" counts.
import { PRODUCTS } from './table.js';

const owns = (map, id) => map?.[id] === 'owned';

export function isEntitled(product, map) {
  if (product.entitlementIds.length === 0) return true;
  return product.entitlementIds.some((id) => owns(map, id));
}

export function ownsNative(product, map) {
  return product?.delivery === 'native' && isEntitled(product, map);
}

// Staff-only products show only to players entitled to them (no product sets the flag today).
export function visibleProducts(entitlements) {
  return PRODUCTS.filter((product) => !product.staffOnly || isEntitled(product, entitlements));
}

export function libraryProducts(map) {
  return PRODUCTS.filter((product) => !product.companionOf && (isEntitled(product, map) || product.webUrl != null));
}
