import { describe, expect, test } from 'vitest';
import { fallbackCatalog, addonsOf } from './catalog.js';
import { addonRows, storePriceText, tierPriceText } from './catalog-prices.js';
import { productById } from './table.js';
import { EURO_CATALOG } from '../../test/page-state.js';

const swingDistrict = productById('ballotwright');
const rarod = productById('qhr');
const boardroom = productById('boardroom-gambit');
const towerField = productById('tower-field');

const owned = (...ids) => Object.fromEntries(ids.map((id) => [id, 'owned']));
const packIds = fallbackCatalog.products.filter((p) => p.id.startsWith('pack-')).map((p) => p.id);

describe('addonRows', () => {
  test('the fallback catalogue gives the almanac and one row for the fourteen country packs', () => {
    expect(addonRows(addonsOf(swingDistrict, fallbackCatalog), {})).toEqual([
      {
        name: 'Full Almanac',
        detail: fallbackCatalog.products[0].description,
        price: 399,
        currency: 'usd',
        priceText: '$3.99',
        owned: false,
        group: false,
      },
      { name: 'Country packs', detail: '14 countries, every election in that country', price: 99, currency: 'usd', priceText: '$0.99 each', owned: false, group: true },
    ]);
  });

  test.each([
    { name: 'three packs', entitlements: owned(...packIds.slice(0, 3)), detail: '14 countries, every election in that country. You own 3', owned: false },
    { name: 'every pack', entitlements: owned(...packIds), detail: '14 countries, every election in that country. You own 14', owned: true },
    { name: 'a pack not owned', entitlements: { [packIds[0]]: 'refunded' }, detail: '14 countries, every election in that country', owned: false },
  ])('owning $name', ({ entitlements, detail, owned: allOwned }) => {
    const [, packs] = addonRows(addonsOf(swingDistrict, fallbackCatalog), entitlements);
    expect(packs.detail).toBe(detail);
    expect(packs.owned).toBe(allOwned);
  });

  test('packs of different prices read "from" the lowest, in that pack\u2019s currency', () => {
    const packs = [
      { id: 'p1', name: 'A', priceCents: 250, currency: 'eur' },
      { id: 'p2', name: 'B', priceCents: 120, currency: 'usd' },
    ];
    expect(addonRows(packs, {})).toEqual([
      { name: 'Country packs', detail: '2 countries, every election in that country', price: null, currency: null, priceText: 'from $1.20', owned: false, group: true },
    ]);
  });

  test('packs of one price in two currencies have no common price', () => {
    const packs = [
      { id: 'p1', name: 'A', priceCents: 99, currency: 'eur' },
      { id: 'p2', name: 'B', priceCents: 99, currency: 'usd' },
    ];
    expect(addonRows(packs, {})).toMatchObject([{ price: null, currency: null, priceText: 'from €0.99' }]);
  });

  test('the almanac alone is owned through its own entitlement', () => {
    expect(addonRows([fallbackCatalog.products[0]], owned('almanac'))).toMatchObject([{ name: 'Full Almanac', owned: true }]);
    expect(addonRows([], {})).toEqual([]);
  });
});

describe('storePriceText', () => {
  test.each([
    { name: 'a browser game with packs', product: swingDistrict, text: 'Free base game, packs from $0.99' },
    { name: 'a browser game with an edition', product: rarod, text: 'Free to play, single-player $14.99' },
    { name: 'a desktop game with an edition', product: boardroom, text: '$14.99' },
    // Tower Field needs a purchase, and the built-in catalogue carries no price for it.
    { name: 'a paid game without edition or add-ons', product: towerField, text: 'Price on the store page' },
    { name: 'a paid game whose edition the catalogue lacks', product: boardroom, catalog: { products: [], subscriptions: [] }, text: 'Price on the store page' },
    { name: 'a paid game without any catalogue', product: rarod, catalog: null, text: 'Price on the store page' },
    { name: 'a free game without edition or add-ons', product: productById('vadu-zodid'), text: 'Free' },
    { name: 'a free desktop app', product: productById('vadu-zodid-desktop'), text: 'Free' },
  ])('$name', ({ product, catalog = fallbackCatalog, text }) => {
    expect(storePriceText(product, catalog, {})).toBe(text);
  });

  test('packs of different prices without an almanac show no pack price', () => {
    const catalog = { products: [{ id: 'p1', game: 'ballotwright', name: 'A', priceCents: 250, currency: 'usd' }, { id: 'p2', game: 'ballotwright', name: 'B', priceCents: 120, currency: 'usd' }], subscriptions: [] };
    expect(storePriceText(swingDistrict, catalog, {})).toBe('Free');
  });

  test('the pack price is given in the currency of the price it quotes', () => {
    const catalog = { products: [{ id: 'p1', game: 'ballotwright', name: 'A', priceCents: 150, currency: 'eur' }], subscriptions: [] };
    expect(storePriceText(swingDistrict, catalog, {})).toBe('Free base game, packs from €1.50');
    expect(storePriceText(swingDistrict, EURO_CATALOG, {})).toBe('Free base game, packs from €0.99');
    const mixed = { products: [{ ...fallbackCatalog.products[0], priceCents: 50, currency: 'gbp' }, ...EURO_CATALOG.products.slice(1)], subscriptions: [] };
    expect(storePriceText(swingDistrict, mixed, {})).toBe('Free base game, packs from £0.50');
  });
});

test.each([
  { tier: fallbackCatalog.subscriptions[0], text: '$3.00 / month' },
  { tier: { priceCents: 2400, currency: 'usd', interval: 'year' }, text: '$24.00 / year' },
  { tier: EURO_CATALOG.subscriptions[1], text: '€9.99 / month' },
])('tierPriceText gives $text', ({ tier, text }) => {
  expect(tierPriceText(tier)).toBe(text);
});
