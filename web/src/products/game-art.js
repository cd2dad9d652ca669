// The games' codes in the home feed and their pictures: which picture stands for a game or a
// feed entry, the wide hero pictures of the feed's games, else a product's own picture.

import { HERO_ART } from '../assets/index.js';

// Codes without a product (kw, studio) have no player state.
export const feedProductIds = { qhr: 'qhr', bg: 'boardroom-gambit', lr: 'vadu-zodid', swd: 'ballotwright' };

export const HERO_KEYS = ['qhr', 'bg', 'lr', 'swd', 'alpha'];
const heroKeyOfCode = { qhr: 'qhr', bg: 'bg', lr: 'lr', swd: 'swd', studio: 'alpha' };

export function feedCodeOf(productId) {
  return Object.keys(feedProductIds).find((code) => feedProductIds[code] === productId) ?? null;
}

export function heroKeyOf(code) {
  return heroKeyOfCode[code] ?? null;
}

export function heroPicture(key) {
  return key ? (HERO_ART[key] ?? null) : null;
}

// product: a product of the product table; its own `art` is the picture's address.
export function coverArt(product) {
  return heroPicture(heroKeyOf(feedCodeOf(product.id))) ?? product.art ?? null;
}
