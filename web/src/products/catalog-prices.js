// The price texts that the store, the game page and the account screen show from the catalogue.

import { formatPrice } from './price.js';
import { addonsOf, catalogProduct } from './catalog.js';

export function tierPriceText(tier) {
  return `${formatPrice(tier.priceCents, tier.currency)} / ${tier.interval}`;
}

const isOwned = (entitlements, id) => entitlements?.[id] === 'owned';

// addons: the catalogue items of one product's add-on game. The almanac stands alone; the
// country packs are one grouped row, since one row per country would bury the rest. A row's
// `price` (cents, or null without one common price) goes with its `currency`.
export function addonRows(addons, entitlements) {
  const rows = [];
  const almanac = addons.find((item) => item.id === 'almanac');
  if (almanac) {
    rows.push({
      name: almanac.name,
      detail: almanac.description,
      price: almanac.priceCents,
      currency: almanac.currency,
      priceText: formatPrice(almanac.priceCents, almanac.currency),
      owned: isOwned(entitlements, 'almanac'),
      group: false,
    });
  }
  const packs = addons.filter((item) => item.id !== 'almanac');
  if (packs.length > 0) {
    const owned = packs.filter((pack) => isOwned(entitlements, pack.id)).length;
    const [first] = packs;
    const same = packs.every((pack) => pack.priceCents === first.priceCents && pack.currency === first.currency);
    // Every text quotes a price in that price's own currency.
    const lowest = packs.reduce((low, pack) => (pack.priceCents < low.priceCents ? pack : low));
    rows.push({
      name: 'Country packs',
      detail: `${packs.length} countries, every election in that country${owned > 0 ? `. You own ${owned}` : ''}`,
      price: same ? first.priceCents : null,
      currency: same ? first.currency : null,
      priceText: same ? `${formatPrice(first.priceCents, first.currency)} each` : `from ${formatPrice(lowest.priceCents, lowest.currency)}`,
      owned: owned === packs.length,
      group: true,
    });
  }
  return rows;
}

// What a game that needs a purchase reads when the catalogue in use has no price for it: the price
// is unknown, and never "Free".
export const PRICE_UNKNOWN = 'Price on the store page';

// product: a product of the product table.
export function storePriceText(product, catalog, entitlements) {
  const edition = catalogProduct(catalog, product.liveId);
  if (edition) {
    const price = formatPrice(edition.priceCents, edition.currency);
    return product.webUrl ? `Free to play, single-player ${price}` : price;
  }
  const priced = addonRows(addonsOf(product, catalog), entitlements).filter((row) => row.price !== null);
  if (priced.length > 0) {
    const lowest = priced.reduce((low, row) => (row.price < low.price ? row : low));
    return `Free base game, packs from ${formatPrice(lowest.price, lowest.currency)}`;
  }
  return product.entitlementIds.length > 0 ? PRICE_UNKNOWN : 'Free';
}
