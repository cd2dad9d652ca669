// The store's subscription tiers ("Support the studio"), which the platform's account page sells.
//
// Props: catalog, onOpenUrl(address).

import { tierDescription } from '../products/catalog.js';
import { tierPriceText } from '../products/catalog-prices.js';
import { platformAddress } from '../products/hosts.js';
import { OfferTable } from '../frame/OfferTable.jsx';
import { ACTIONS_COLUMN, PRICE_COLUMN, detailColumn, nameColumn } from './store-columns.jsx';

const COLUMNS = [nameColumn('Tier'), detailColumn('What it gives'), PRICE_COLUMN, ACTIONS_COLUMN];

export function StoreTiers({ catalog, onOpenUrl }) {
  if (!catalog.subscriptionsAvailable || catalog.subscriptions.length === 0) return null;
  const offers = catalog.subscriptions.map((tier) => ({
    key: tier.id,
    name: tier.name,
    detail: tierDescription(tier, catalog),
    price: tierPriceText(tier),
    action: (
      <button type="button" className="btn sm" onClick={() => onOpenUrl(platformAddress('/account'))}>
        Subscribe
      </button>
    ),
  }));
  return (
    <>
      <h2>Support the studio</h2>
      <OfferTable className="tbl store-table" columns={COLUMNS} offers={offers} />
      {catalog.tiersNote && <p className="small muted store-tiers-note">{catalog.tiersNote}</p>}
    </>
  );
}
