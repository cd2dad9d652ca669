// The store catalogue as the page holds it: the platform's catalogue read leniently, or the
// built-in one when the platform's cannot be used, and the lookups every screen makes in it.

import { isMap } from '../lib/is-map.js';

const isNumber = (value) => typeof value === 'number' && !Number.isNaN(value);
const isString = (value) => typeof value === 'string';
const trimmedText = (value) => (isString(value) && value.trim() !== '' ? value.trim() : undefined);

function readProduct(entry) {
  if (!isMap(entry) || entry.listed === false) return null;
  if (!isString(entry.id) || !isString(entry.name) || !isNumber(entry.priceCents)) return null;
  return {
    id: entry.id,
    game: isString(entry.game) ? entry.game : '',
    name: entry.name,
    description: isString(entry.description) ? entry.description : '',
    priceCents: entry.priceCents,
    currency: isString(entry.currency) ? entry.currency : 'usd',
  };
}

function readTier(entry) {
  if (!isMap(entry) || !isString(entry.id) || !isString(entry.name) || !isNumber(entry.priceCents)) return null;
  const tier = {
    id: entry.id,
    name: entry.name,
    priceCents: entry.priceCents,
    interval: isString(entry.interval) ? entry.interval : 'month',
    currency: isString(entry.currency) ? entry.currency : 'usd',
    grants: Array.isArray(entry.grants) ? entry.grants.filter(isString) : [],
  };
  const description = trimmedText(entry.description);
  if (description !== undefined) tier.description = description;
  return tier;
}

const present = (value) => value !== null;

// Gives null unless the value is an object with a products array; drops every entry it cannot use.
export function normalizeCatalog(value) {
  if (!isMap(value) || !Array.isArray(value.products)) return null;
  const catalog = {
    products: value.products.map(readProduct).filter(present),
    subscriptions: Array.isArray(value.subscriptions) ? value.subscriptions.map(readTier).filter(present) : [],
    subscriptionsAvailable: value.subscriptionsAvailable !== false,
  };
  const tiersNote = trimmedText(value.tiersNote);
  if (tiersNote !== undefined) catalog.tiersNote = tiersNote;
  return catalog;
}

// Swing District's country packs: together they unlock the 116 elections that are not free.
const COUNTRY_PACKS = [
  ['United States', 20],
  ['United Kingdom', 12],
  ['Canada', 11],
  ['Australia', 10],
  ['Germany', 9],
  ['France', 8],
  ['Italy', 8],
  ['Japan', 7],
  ['Spain', 6],
  ['Netherlands', 6],
  ['Sweden', 5],
  ['Ireland', 5],
  ['New Zealand', 5],
  ['Norway', 4],
];

const WITH_ARTICLE = ['United States', 'United Kingdom', 'Netherlands'];

const PAID_ACCESS = ['boardroom-gambit', 'qhr-singleplayer', 'sandbox', 'almanac'];

// The last known prices, shown (with a note) whenever the platform's catalogue is unusable.
export const fallbackCatalog = Object.freeze({
  products: [
    {
      id: 'almanac',
      game: 'ballotwright',
      name: 'Full Almanac',
      description:
        'All 131 elections in all 14 countries from 1932 to 2027, unlocking the 116 that are not already free, plus every country and election added later.',
      priceCents: 399,
      currency: 'usd',
    },
    ...COUNTRY_PACKS.map(([name, elections]) => ({
      id: `pack-${name.toLowerCase().replaceAll(' ', '-')}`,
      game: 'ballotwright',
      name,
      description: `Unlocks ${elections} elections in ${WITH_ARTICLE.includes(name) ? `the ${name}` : name}.`,
      priceCents: 99,
      currency: 'usd',
    })),
    {
      id: 'boardroom-gambit',
      game: 'boardroom-gambit',
      name: 'Boardroom Gambit',
      description:
        'A single-player business strategy game that works offline. One purchase, yours to keep; also included with Backer+ and Vanguard.',
      priceCents: 1499,
      currency: 'usd',
    },
    {
      id: 'qhr-singleplayer',
      game: 'quiet-harbor',
      name: 'Rarod Aruruz: Single-player',
      description: 'The single-player edition of Rarod Aruruz. One purchase, yours to keep; also included with Backer+ and Vanguard.',
      priceCents: 1499,
      currency: 'usd',
    },
  ],
  subscriptions: [
    {
      id: 'backer',
      name: 'Backer',
      priceCents: 300,
      interval: 'month',
      currency: 'usd',
      grants: ['almanac'],
      description:
        'support the studio, browse Rarod Aruruz ad-free, unlock backer cosmetics and backer chat, put your name on the backer wall, and get the Swing District Full Almanac.',
    },
    {
      id: 'backer-plus',
      name: 'Backer+',
      priceCents: 999,
      interval: 'month',
      currency: 'usd',
      grants: PAID_ACCESS,
      description:
        'everything in Backer plus all paid access to every Rozavudi game: Boardroom Gambit, Rarod Aruruz single-player and sandbox, every Swing District pack, and anything we add later.',
    },
    {
      id: 'vanguard',
      name: 'Vanguard',
      priceCents: 2000,
      interval: 'month',
      currency: 'usd',
      grants: PAID_ACCESS,
      description: 'the same access as Backer+, the biggest way to back the studio, with its own place on the backer wall.',
    },
  ],
  subscriptionsAvailable: true,
  tiersNote: 'Store subscriptions and Patreon tiers are the same tiers; join either way.',
});

export function catalogProduct(catalog, id) {
  if (!catalog || id == null) return null;
  return catalog.products.find((product) => product.id === id) ?? null;
}

export function tiersGranting(catalog, id) {
  if (!catalog || id == null) return [];
  return catalog.subscriptions.filter((tier) => tier.grants.includes(id));
}

const SPECIAL_LABELS = {
  'qhr-singleplayer': 'Rarod Aruruz single-player',
  sandbox: 'QHR sandbox',
  almanac: 'Swing District Full Almanac',
};

// The product that names an owned id: the page's catalogue's, else the built-in one's, so that a
// store that has not answered (or left an item out) still lets the page name what was bought.
export function namingProduct(catalog, id) {
  return catalogProduct(catalog, id) ?? catalogProduct(fallbackCatalog, id);
}

export function entitlementLabel(id, catalog) {
  return SPECIAL_LABELS[id] ?? namingProduct(catalog, id)?.name ?? id;
}

export function tierDescription(tier, catalog) {
  if (tier.description !== undefined) return tier.description;
  if (tier.grants.length === 0) return '';
  return `Includes ${tier.grants.map((id) => entitlementLabel(id, catalog)).join(', ')}`;
}

// product: a product of the product table. Its own edition is no add-on of itself.
export function addonsOf(product, catalog) {
  if (!catalog || !product.addonGame) return [];
  return catalog.products.filter((item) => item.game === product.addonGame && item.id !== product.liveId);
}
