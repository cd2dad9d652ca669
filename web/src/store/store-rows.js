// What the store shows for each product: ownership, price line and the free-access variants.

import { isEntitled } from '../products/ownership.js';

const PLATFORM_NAMES = { windows: 'Windows', macos: 'macOS', linux: 'Linux', android: 'Android', browser: 'Web' };

export function platformNames(product) {
  return product.platforms.map((name) => PLATFORM_NAMES[name] ?? name).join(', ');
}

// "unchecked": the player may own it, as nobody knows what the player owns (purchasesUnknown).
export function storeOwnership(product, entitlements, purchasesUnknown = false) {
  if (product.entitlementIds.length === 0) return 'free';
  if (isEntitled(product, entitlements)) return 'owned';
  return purchasesUnknown ? 'unchecked' : 'buy';
}

export const isPaid = (product) => product.entitlementIds.length > 0 && !product.staffOnly;

// While everyone plays free, a product that free access opened is owned only on paper.
export function reallyOwned(product, { entitlements, freeIds, freeForEveryone }) {
  if (storeOwnership(product, entitlements) !== 'owned') return false;
  return !(freeForEveryone && freeIds.includes(product.id) && product.entitlementIds.length > 0);
}

// The struck-through price beside "Free" drops the words that would repeat it.
export function strikePrice(priceLine) {
  return priceLine.replace(/^Free to play, /, '').replace(/^Free base game, /, '');
}
