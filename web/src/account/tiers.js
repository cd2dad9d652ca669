// Subscription texts of the account screen. Stand-in until the store's catalogue helpers land on
// this branch; the store's own functions replace these.
import { formatPrice } from '../products/price.js';

export function tierPriceText(tier) {
  return `${formatPrice(tier.priceCents, tier.currency)} / ${tier.interval}`;
}

export function tierDescription(tier) {
  return tier.description ?? '';
}
