// Which picture stands for a game or a feed entry: the wide hero pictures of the feed's games,
// else a product's own picture.

import { HERO_ART } from '../assets/index.js';
import { feedCodeOf, heroKeyOf } from './feed.js';

export function heroPicture(key) {
  return key ? (HERO_ART[key] ?? null) : null;
}

// product: a product of the product table; its own `art` is the picture's address.
export function coverArt(product) {
  return heroPicture(heroKeyOf(feedCodeOf(product.id))) ?? product.art ?? null;
}
