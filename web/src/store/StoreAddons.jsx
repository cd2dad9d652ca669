// The store's add-ons of every game, and the single-player editions of its browser games.
//
// Props: products, catalog, entitlements, ownership (reallyOwned's), freeForEveryone, signedIn,
//        purchasesUnknown, onBuy(product), onSignIn().

import { addonsOf, catalogProduct, tiersGranting } from '../products/catalog.js';
import { addonRows } from '../products/catalog-prices.js';
import { formatPrice } from '../products/price.js';
import { FreeCell, FreePrice } from './FreeCells.jsx';
import { OfferTable } from '../frame/OfferTable.jsx';
import { NOT_CHECKED } from '../frame/purchases-unchecked.js';
import { ACTIONS_COLUMN, PRICE_COLUMN, detailColumn, nameColumn } from './store-columns.jsx';
import { isPaid, reallyOwned } from './store-rows.js';

const COLUMNS = [nameColumn('Item'), { heading: 'Game', cell: (offer) => offer.game }, detailColumn('What you get'), PRICE_COLUMN, ACTIONS_COLUMN];

function BuyButton({ label = 'Buy', primary = true, onClick }) {
  return (
    <button type="button" className={primary ? 'btn sm p' : 'btn sm'} onClick={onClick}>
      {label}
    </button>
  );
}

const OWNED = <span className="owned">Owned</span>;
const UNCHECKED = <span className="muted">{NOT_CHECKED}</span>;

function addonOffers(product, rows, { freeForEveryone, signedIn, purchasesUnknown, onBuy, onSignIn }) {
  const freeNow = freeForEveryone && !product.staffOnly;
  return rows.map((addon) => ({
    key: `${product.id}/${addon.name}`,
    name: addon.name,
    game: product.title,
    detail: addon.detail,
    price: freeNow && !addon.owned ? <FreePrice price={addon.priceText} /> : <strong>{addon.priceText}</strong>,
    action: freeNow ? (
      <FreeCell owned={addon.owned} signedIn={signedIn} onSignIn={onSignIn} />
    ) : addon.owned ? (
      OWNED
    ) : purchasesUnknown ? (
      UNCHECKED
    ) : (
      <BuyButton label={addon.group ? 'Choose' : 'Buy'} primary={!addon.group} onClick={() => onBuy(product)} />
    ),
  }));
}

function editionOffer(product, edition, { catalog, entitlements, ownership, freeForEveryone, signedIn, purchasesUnknown, onBuy, onSignIn }) {
  const tiers = tiersGranting(catalog, product.liveId).map((tier) => tier.name);
  const owned = product.entitlementIds.some((id) => entitlements?.[id] === 'owned');
  const really = reallyOwned(product, ownership);
  const price = formatPrice(edition.priceCents, edition.currency);
  const freeNow = freeForEveryone && isPaid(product);
  return {
    key: `${product.id}/edition`,
    name: edition.name,
    game: product.title,
    detail: tiers.length > 0 ? `Yours to keep, or included with ${tiers.join(', ')}` : 'Yours to keep',
    price: freeNow && !really ? <FreePrice price={price} /> : <strong>{price}</strong>,
    action: freeNow ? (
      <FreeCell owned={really} signedIn={signedIn} onSignIn={onSignIn} />
    ) : owned ? (
      OWNED
    ) : purchasesUnknown ? (
      UNCHECKED
    ) : (
      <BuyButton onClick={() => onBuy(product)} />
    ),
  };
}

export function StoreAddons(props) {
  const { products, catalog, entitlements } = props;
  const addonsByProduct = products.map((product) => [product, addonRows(addonsOf(product, catalog), entitlements)]);
  if (!addonsByProduct.some(([, rows]) => rows.length > 0)) return null;
  const editions = products
    .map((product) => [product, catalogProduct(catalog, product.liveId)])
    .filter(([product, edition]) => edition && product.webUrl);
  const offers = [
    ...addonsByProduct.flatMap(([product, rows]) => addonOffers(product, rows, props)),
    ...editions.map(([product, edition]) => editionOffer(product, edition, props)),
  ];
  return (
    <>
      <h2>Add-ons</h2>
      <OfferTable className="tbl store-table" columns={COLUMNS} offers={offers} />
    </>
  );
}
