// Values computed from the page state on every render, never stored beside it.
import { freeAccessOff } from '../lib/free-access.js';
import { PRODUCTS } from '../products/table.js';

// Free access opens games only for a signed-in player.
export function activeFreeAccess(freeAccess, session) {
  return session ? freeAccess : freeAccessOff;
}

// The products that free access opens: paid (or with paid add-ons), not staff-only, not owned.
export function freeIdsFor(inForce, entitlements) {
  if (!inForce) return [];
  return PRODUCTS.filter((product) =>
    !product.staffOnly
    && (product.entitlementIds.length > 0 || product.addonGame != null)
    && !product.entitlementIds.some((id) => entitlements?.[id] === 'owned'),
  ).map((product) => product.id);
}

export function effectiveEntitlementsFor(entitlements, freeIds) {
  if (freeIds.length === 0) return entitlements;
  const effective = { ...entitlements };
  for (const id of freeIds) {
    const first = PRODUCTS.find((product) => product.id === id)?.entitlementIds[0];
    if (first) effective[first] = 'owned';
  }
  return effective;
}

export function showSignInFor(loaded, session, guest) {
  return loaded && session == null && !guest;
}
