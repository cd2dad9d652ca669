import { describe, expect, test } from 'vitest';
import {
  addonsOf,
  catalogProduct,
  entitlementLabel,
  fallbackCatalog,
  normalizeCatalog,
  tierDescription,
  tiersGranting,
} from './catalog.js';

describe('normalizeCatalog', () => {
  test.each([
    { name: 'null', value: null },
    { name: 'an array', value: [] },
    { name: 'no products', value: { subscriptions: [] } },
    { name: 'products that are no array', value: { products: {} } },
  ])('gives nothing for $name', ({ value }) => {
    expect(normalizeCatalog(value)).toBeNull();
  });

  test.each([
    {
      name: 'a complete product',
      entry: { id: 'almanac', game: 'ballotwright', name: 'Full Almanac', description: ' All of it. ', priceCents: 399, currency: 'eur', listed: true, extra: 1 },
      product: { id: 'almanac', game: 'ballotwright', name: 'Full Almanac', description: ' All of it. ', priceCents: 399, currency: 'eur' },
    },
    {
      name: 'a product without game, description and currency',
      entry: { id: 'x', name: 'X', priceCents: 0 },
      product: { id: 'x', game: '', name: 'X', description: '', priceCents: 0, currency: 'usd' },
    },
    { name: 'an unlisted product', entry: { id: 'x', name: 'X', priceCents: 1, listed: false }, product: null },
    { name: 'a product listed as 0', entry: { id: 'x', name: 'X', priceCents: 1, listed: 0 }, product: { id: 'x', game: '', name: 'X', description: '', priceCents: 1, currency: 'usd' } },
    { name: 'a price as text', entry: { id: 'x', name: 'X', priceCents: '1' }, product: null },
    { name: 'a numeric id', entry: { id: 7, name: 'X', priceCents: 1 }, product: null },
    { name: 'no name', entry: { id: 'x', priceCents: 1 }, product: null },
    { name: 'a text entry', entry: 'x', product: null },
  ])('reads $name', ({ entry, product }) => {
    expect(normalizeCatalog({ products: [entry] }).products).toEqual(product ? [product] : []);
  });

  test.each([
    {
      name: 'a complete tier',
      entry: { id: 'b', name: 'Backer', priceCents: 300, interval: 'year', currency: 'eur', grants: ['almanac', 3, 'sandbox'], description: '  support us  ' },
      tier: { id: 'b', name: 'Backer', priceCents: 300, interval: 'year', currency: 'eur', grants: ['almanac', 'sandbox'], description: 'support us' },
    },
    {
      name: 'a tier with defaults and a blank description',
      entry: { id: 'b', name: 'Backer', priceCents: 300, grants: 'almanac', description: '   ' },
      tier: { id: 'b', name: 'Backer', priceCents: 300, interval: 'month', currency: 'usd', grants: [] },
    },
    { name: 'a tier without a price', entry: { id: 'b', name: 'Backer' }, tier: null },
  ])('reads $name', ({ entry, tier }) => {
    expect(normalizeCatalog({ products: [], subscriptions: [entry] }).subscriptions).toEqual(tier ? [tier] : []);
  });

  test.each([
    { value: { products: [] }, available: true, note: undefined },
    { value: { products: [], subscriptionsAvailable: false, tiersNote: '  Join either way. ' }, available: false, note: 'Join either way.' },
    { value: { products: [], subscriptionsAvailable: 'false', tiersNote: '  ' }, available: true, note: undefined },
    { value: { products: [], subscriptions: 'none' }, available: true, note: undefined },
  ])('reads the tier flags of $value', ({ value, available, note }) => {
    const catalog = normalizeCatalog(value);
    expect(catalog.subscriptionsAvailable).toBe(available);
    expect(catalog.tiersNote).toBe(note);
    expect(catalog.subscriptions).toEqual([]);
  });
});

describe('the fallback catalogue', () => {
  test('sells the almanac, fourteen country packs and two editions, all in usd', () => {
    const packs = fallbackCatalog.products.filter((p) => p.game === 'ballotwright' && p.id !== 'almanac');
    expect(packs).toHaveLength(14);
    expect(new Set(packs.map((p) => p.id)).size).toBe(14);
    expect(packs.every((p) => p.priceCents === 99)).toBe(true);
    expect(fallbackCatalog.products.map((p) => p.currency)).toEqual(fallbackCatalog.products.map(() => 'usd'));
    expect(catalogProduct(fallbackCatalog, 'boardroom-gambit').priceCents).toBe(1499);
    expect(catalogProduct(fallbackCatalog, 'qhr-singleplayer').name).toBe('Rarod Aruruz: Single-player');
    expect(catalogProduct(fallbackCatalog, 'pack-norway').description).toBe('Unlocks 4 elections in Norway.');
    expect(catalogProduct(fallbackCatalog, 'pack-united-kingdom').description).toBe('Unlocks 12 elections in the United Kingdom.');
  });

  test('reads back unchanged through normalizeCatalog', () => {
    expect(normalizeCatalog(fallbackCatalog)).toEqual(fallbackCatalog);
  });
});

describe('lookups', () => {
  test.each([
    { id: 'qhr-singleplayer', label: 'Rarod Aruruz single-player' },
    { id: 'sandbox', label: 'QHR sandbox' },
    { id: 'almanac', label: 'Swing District Full Almanac' },
    { id: 'boardroom-gambit', label: 'Boardroom Gambit' },
    { id: 'pack-norway', label: 'Norway' },
    { id: 'mystery', label: 'mystery' },
  ])('entitlementLabel($id) is $label', ({ id, label }) => {
    expect(entitlementLabel(id, fallbackCatalog)).toBe(label);
  });

  // A live catalogue that names Boardroom Gambit in its own words and leaves the packs out.
  const LIVE = { ...fallbackCatalog, products: [{ ...catalogProduct(fallbackCatalog, 'boardroom-gambit'), name: 'Boardroom Gambit (live)' }] };
  test.each([
    { case: 'the live catalogue names it', catalog: LIVE, id: 'boardroom-gambit', label: 'Boardroom Gambit (live)' },
    { case: 'the live catalogue leaves it out', catalog: LIVE, id: 'pack-norway', label: 'Norway' },
    { case: 'no catalogue has answered', catalog: null, id: 'pack-norway', label: 'Norway' },
    { case: 'no catalogue names it', catalog: null, id: 'mystery', label: 'mystery' },
  ])('entitlementLabel when $case: $label', ({ catalog, id, label }) => {
    expect(entitlementLabel(id, catalog)).toBe(label);
  });

  test('tiersGranting keeps catalogue order and gives none for a missing id', () => {
    expect(tiersGranting(fallbackCatalog, 'almanac').map((t) => t.name)).toEqual(['Backer', 'Backer+', 'Vanguard']);
    expect(tiersGranting(fallbackCatalog, 'qhr-singleplayer').map((t) => t.name)).toEqual(['Backer+', 'Vanguard']);
    expect(tiersGranting(fallbackCatalog, null)).toEqual([]);
    expect(tiersGranting(null, 'almanac')).toEqual([]);
    expect(catalogProduct(fallbackCatalog, null)).toBeNull();
  });

  test.each([
    { name: 'its own description', tier: { grants: ['almanac'], description: 'support the studio' }, text: 'support the studio' },
    { name: 'the almanac alone', tier: { grants: ['almanac'] }, text: 'Includes Swing District Full Almanac' },
    { name: 'several grants', tier: { grants: ['sandbox', 'boardroom-gambit', 'other'] }, text: 'Includes QHR sandbox, Boardroom Gambit, other' },
    { name: 'no grants', tier: { grants: [] }, text: '' },
  ])('tierDescription: $name', ({ tier, text }) => {
    expect(tierDescription(tier, fallbackCatalog)).toBe(text);
  });

  test('addonsOf gives the add-on game\u2019s items without the product\u2019s own edition', () => {
    const swingDistrict = { id: 'ballotwright', addonGame: 'ballotwright', liveId: null };
    expect(addonsOf(swingDistrict, fallbackCatalog)).toHaveLength(15);
    const withEdition = { id: 'x', addonGame: 'ballotwright', liveId: 'almanac' };
    expect(addonsOf(withEdition, fallbackCatalog).map((p) => p.id)).not.toContain('almanac');
    expect(addonsOf({ id: 'qhr', liveId: 'qhr-singleplayer' }, fallbackCatalog)).toEqual([]);
    expect(addonsOf(swingDistrict, null)).toEqual([]);
  });
});
