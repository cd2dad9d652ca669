// Values computed from the page state on every render, never stored beside it.
import { freeAccessOff, freeAccessText } from './free-access.js';
import { downloadsUnderWay } from './queue-entries.js';
import { visibleProducts } from '../products/ownership.js';
import { libraryRows, productRows } from '../products/rows.js';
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

// Free access and ownership, which the download queue reads as well as the rows. `state` holds
// the page-state fields session, entitlements and freeAccess; `now` is the moment free access
// is judged by.
export function deriveAccess(state, now) {
  const freeText = freeAccessText(activeFreeAccess(state.freeAccess, state.session), now);
  const freeWeek = freeAccessText(state.freeAccess, now);
  const freeIds = freeIdsFor(freeText != null, state.entitlements);
  const effectiveEntitlements = effectiveEntitlementsFor(state.entitlements, freeIds);
  return { freeText, freeWeek, freeIds, effectiveEntitlements, visible: visibleProducts(state.entitlements) };
}

// The rows of `state` (as for derivePage) with `access` = deriveAccess of it. `rowState` is what
// buildRow reads.
export function deriveRows(state, { freeText, freeIds, effectiveEntitlements }) {
  const rowState = {
    platform: state.platform,
    entitlements: state.entitlements,
    effectiveEntitlements,
    releases: state.releases,
    previews: state.previews,
    installs: state.installs,
    downloads: downloadsUnderWay(state.queue ?? []),
    installDetails: state.installDetails,
    playtimes: state.playtimes,
    catalog: state.catalog?.catalog ?? null,
    releaseChecked: state.releaseChecked,
    releaseFailed: state.releaseFailed,
    manifestChecked: state.manifestChecked,
    manifestFailed: state.manifestFailed,
    busyIds: state.busyIds,
    launchedIds: state.launchedIds,
    purchasesUnknown: state.purchasesUnknown === true,
    freeIds,
    freeText,
  };
  const rows = productRows(rowState);
  return { rowState, rows, libraryRows: libraryRows(rows, effectiveEntitlements) };
}

// What the screens read from the page state: free access, ownership and the rows. `state` holds
// the page-state fields session, entitlements, freeAccess, platform, releases, previews,
// installs, queue, installDetails, playtimes, catalog (the { catalog, live } pair or null),
// releaseChecked, releaseFailed, manifestChecked, manifestFailed, busyIds, launchedIds and
// purchasesUnknown.
export function derivePage(state, now) {
  const access = deriveAccess(state, now);
  return { ...access, ...deriveRows(state, access) };
}
