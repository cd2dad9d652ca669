// The store's table of games: price, ownership and the way to buy or open each.
//
// Props: products, catalog, entitlements, ownership (reallyOwned's), freeIds, freeText,
//        freeForEveryone, signedIn, purchasesUnknown, onBuy(product), onSignIn(), onOpenGame(product).

import { ProductThumb } from '../frame/ProductThumb.jsx';
import { NOT_CHECKED } from '../frame/purchases-unchecked.js';
import { PRICE_UNKNOWN, storePriceText } from '../products/catalog-prices.js';
import { FreePrice, SignInToPlay } from './FreeCells.jsx';
import { isPaid, platformNames, reallyOwned, storeOwnership, strikePrice } from './store-rows.js';

function GameRow({ product, catalog, entitlements, ownership, freeIds, freeText, freeForEveryone, signedIn, purchasesUnknown, onBuy, onSignIn, onOpenGame }) {
  const owns = storeOwnership(product, entitlements, purchasesUnknown);
  const priceLine = storePriceText(product, catalog, entitlements);
  const shownFree = freeForEveryone && (isPaid(product) || (product.addonGame && !product.staffOnly)) && !reallyOwned(product, ownership);
  let state = null;
  if (freeIds.includes(product.id) && freeText) state = <span className="owned">{freeText}</span>;
  else if (owns === 'owned') state = <span className="owned">Owned</span>;
  else if (owns === 'free') state = <span className="tag">Free</span>;
  else if (owns === 'unchecked') state = <span className="muted">{NOT_CHECKED}</span>;
  return (
    <tr>
      <td>
        <div className="store-product">
          <ProductThumb product={product} />
          <div>
            <strong>
              <span className="dot" style={{ background: product.accent }} aria-hidden="true" /> {product.title}
            </strong>
            <div className="small muted">
              {platformNames(product)}. {product.blurb}
            </div>
          </div>
        </div>
      </td>
      <td className="store-price">
        {shownFree ? <FreePrice price={priceLine === PRICE_UNKNOWN ? null : strikePrice(priceLine)} /> : <strong>{priceLine}</strong>}
      </td>
      <td className="store-state">{state}</td>
      <td className="right">
        {owns === 'buy' && freeForEveryone && !signedIn && <SignInToPlay onSignIn={onSignIn} />}
        {owns === 'buy' && !freeForEveryone && (
          <button type="button" className="btn sm p" onClick={() => onBuy(product)}>
            Buy
          </button>
        )}{' '}
        <button type="button" className="btn sm" aria-label={`Details for ${product.title}`} onClick={() => onOpenGame(product)}>
          Details
        </button>
      </td>
    </tr>
  );
}

export function StoreGames({ products, ...rest }) {
  return (
    <>
      <h2>Games</h2>
      <table className="tbl store-table store-games">
        <tbody>
          {products.map((product) => (
            <GameRow key={product.id} product={product} {...rest} />
          ))}
        </tbody>
      </table>
    </>
  );
}
