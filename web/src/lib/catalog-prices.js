// The price texts that the store, the game page and the account screen show from the catalogue.

import { formatPrice } from '../products/price.js';
import { addonsOf, catalogProduct } from './catalog.js';

export function tierPriceText(tier) {
  return `${formatPrice(tier.priceCents, tier.currency)} / ${tier.interval}`;
}

const isOwned = (entitlements, id) => entitlements?.[id] === 'owned';

// addons: the catalogue items of one product's add-on game. The almanac stands alone; the
// country packs are one grouped row, since one row per country would bury the rest.
export function addonRows(addons, entitlements) {
  const rows = [];
  const almanac = addons.find((item) => item.id === 'almanac');
  if (almanac) {
    rows.push({
      name: almanac.name,
      detail: almanac.description,
      price: almanac.priceCents,
      priceText: formatPrice(almanac.priceCents, almanac.currency),
      owned: isOwned(entitlements, 'almanac'),
      group: false,
    });
  }
  const packs = addons.filter((item) => item.id !== 'almanac');
  if (packs.length > 0) {
    const owned = packs.filter((pack) => isOwned(entitlements, pack.id)).length;
    const prices = packs.map((pack) => pack.priceCents);
    const lowest = Math.min(...prices);
    const same = prices.every((price) => price === prices[0]);
    const { currency } = packs[0];
    rows.push({
      name: 'Country packs',
      detail: `${packs.length} countries, every election in that country${owned > 0 ? `. You own ${owned}` : ''}`,
      price: same ? prices[0] : null,
      priceText: same ? `${formatPrice(prices[0], currency)} each` : `from ${formatPrice(lowest, currency)}`,
      owned: owned === packs.length,
      group: true,
    });
  }
  return rows;
}

// product: a product of the product table.
export function storePriceText(product, catalog, entitlements) {
  const edition = catalogProduct(catalog, product.liveId);
  if (edition) {
    const price = formatPrice(edition.priceCents, edition.currency);
    return product.webUrl ? `Free to play, single-player ${price}` : price;
  }
  const prices = addonRows(addonsOf(product, catalog), entitlements)
    .map((row) => row.price)
    .filter((price) => price !== null);
  if (prices.length > 0) return `Free base game, packs from ${formatPrice(Math.min(...prices), 'usd')}`;
  return 'Free';
}
