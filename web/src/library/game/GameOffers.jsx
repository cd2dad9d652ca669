// The game page's "Add-ons and editions": the game's edition, its add-ons and the subscription
// tiers that grant either.
//
// Props: product, catalog (the catalogue, or null), entitlements (effectiveEntitlements),
//        purchasesUnknown (nobody knows what the player owns: an edition or add-on not known to
//        be owned then claims neither way and is not sold), onBuy(product), onOpenUrl(address).

import { addonsOf, catalogProduct, tierDescription } from '../../products/catalog.js';
import { addonRows, tierPriceText } from '../../products/catalog-prices.js';
import { platformAddress } from '../../products/hosts.js';
import { formatPrice } from '../../products/price.js';
import { OfferTable } from '../../frame/OfferTable.jsx';
import { NOT_CHECKED } from '../../frame/purchases-unchecked.js';

const COLUMNS = [
  {
    heading: 'Item',
    cell: (offer) => (
      <>
        <strong>{offer.name}</strong>
        {offer.detailClass && <div className={offer.detailClass}>{offer.detail}</div>}
      </>
    ),
  },
  { heading: 'Status', cell: (offer) => offer.status },
  { label: 'Actions', headClass: 'right', cellClass: 'right', cell: (offer) => offer.action },
];

const OWNED = <span className="owned">Owned</span>;
const UNCHECKED = <span className="muted">{NOT_CHECKED}</span>;

function editionOffer(product, edition, entitlements, unknown, buy) {
  const owned = product.entitlementIds.some((id) => entitlements?.[id] === 'owned');
  return {
    key: 'edition',
    name: edition.name,
    status: owned ? OWNED : unknown ? UNCHECKED : <span className="muted">Not owned</span>,
    action: !owned && !unknown && (
      <button type="button" className="btn sm p" onClick={buy}>
        Buy {formatPrice(edition.priceCents, edition.currency)}
      </button>
    ),
  };
}

function addonOffer(addon, unknown, buy) {
  return {
    key: `addon/${addon.name}`,
    name: addon.name,
    detail: addon.detail,
    detailClass: 'small muted',
    status: addon.owned ? OWNED : unknown ? UNCHECKED : addon.priceText,
    action: !addon.owned && !unknown && (
      <button type="button" className="btn sm" onClick={buy}>
        {addon.group ? 'Choose' : 'Buy'}
      </button>
    ),
  };
}

function tierOffer(tier, catalog, onOpenUrl) {
  return {
    key: `tier/${tier.id}`,
    name: tier.name,
    detail: tierDescription(tier, catalog),
    detailClass: 'small muted wrap',
    status: tierPriceText(tier),
    action: (
      <button type="button" className="btn sm" onClick={() => onOpenUrl(platformAddress('/account'))}>
        Details
      </button>
    ),
  };
}

export function GameOffers({ product, catalog, entitlements, purchasesUnknown = false, onBuy, onOpenUrl }) {
  const edition = catalogProduct(catalog, product.liveId);
  const addons = addonRows(addonsOf(product, catalog), entitlements);
  // Swing District's almanac comes with the tiers that grant it, so those tiers belong here too.
  const tiers = (catalog?.subscriptions ?? []).filter(
    (tier) => (product.liveId != null && tier.grants.includes(product.liveId)) || (product.addonGame === 'ballotwright' && tier.grants.includes('almanac')),
  );
  if (!edition && addons.length === 0 && tiers.length === 0) return null;
  const buy = () => onBuy(product);
  const offers = [
    ...(edition ? [editionOffer(product, edition, entitlements, purchasesUnknown, buy)] : []),
    ...addons.map((addon) => addonOffer(addon, purchasesUnknown, buy)),
    ...tiers.map((tier) => tierOffer(tier, catalog, onOpenUrl)),
  ];
  return (
    <>
      <h2>Add-ons and editions</h2>
      <OfferTable className="tbl game-table" columns={COLUMNS} offers={offers} />
    </>
  );
}
