// The store view: the platform's games with prices and ownership, their add-ons and editions,
// and the subscription tiers. Buying happens on the platform's web store.
//
// Props:
//   catalog      the catalogue (not the page's { catalog, live } pair), or null while loading
//   live         whether the catalogue came from the platform
//   entitlements effectiveEntitlements
//   freeIds      the products that free access opens
//   freeText     the free-access text of activeFreeAccess, or null
//   freeWeek     the free-access text of freeAccess itself, or null
//   products     the visible products that are no companion, in table order
//   signedIn     whether a session is set
//   onBuy(product), onSignIn(), onOpenUrl(address), onOpenGame(product), onRefresh()

import { ProductThumb } from '../../frame/ProductThumb.jsx';
import { addonsOf, catalogProduct, tierDescription, tiersGranting } from '../../lib/catalog.js';
import { addonRows, storePriceText, tierPriceText } from '../../lib/catalog-prices.js';
import { platformAddress } from '../../products/hosts.js';
import { formatPrice } from '../../products/price.js';
import { isPaid, platformNames, reallyOwned, storeOwnership, strikePrice } from './store-rows.js';
import './store.css';

function FreePrice({ price }) {
  return (
    <>
      <strong>Free</strong> <s className="small muted">{price}</s>
    </>
  );
}

function SignInToPlay({ onSignIn }) {
  return (
    <button type="button" className="btn sm p" onClick={onSignIn}>
      Sign in to play free
    </button>
  );
}

function FreeCell({ owned, signedIn, onSignIn }) {
  if (owned) return <span className="owned">Owned</span>;
  if (signedIn) return <span className="tag">Free</span>;
  return <SignInToPlay onSignIn={onSignIn} />;
}

export function StoreScreen({
  catalog,
  live,
  entitlements,
  freeIds = [],
  freeText,
  freeWeek,
  products,
  signedIn,
  onBuy,
  onSignIn,
  onOpenUrl,
  onOpenGame,
  onRefresh,
}) {
  if (!catalog) return <p className="loading">Loading the store...</p>;
  const freeForEveryone = freeWeek != null;
  const ownership = { entitlements, freeIds, freeForEveryone };
  const freeNote = freeText ?? freeWeek;
  const addonsByProduct = products.map((product) => [product, addonRows(addonsOf(product, catalog), entitlements)]);
  const editions = products
    .map((product) => [product, catalogProduct(catalog, product.liveId)])
    .filter(([product, edition]) => edition && product.webUrl);
  const showTiers = catalog.subscriptionsAvailable && catalog.subscriptions.length > 0;

  return (
    <div className="store">
      <ul className="trust">
        <li>
          Sold by <strong>Rozavudi Games</strong>
        </li>
        <li>
          Card payments by <strong>Stripe</strong>
        </li>
        <li>
          <strong>Refunds within 14 days, no questions asked</strong>
        </li>
        <li>Receipt by email</li>
        <li>One Rozavudi account for every game</li>
      </ul>
      <div className="head tight">
        <div>
          <h1>Store</h1>
          <p className="store-lead">
            {freeForEveryone
              ? `Every game is free to play right now${signedIn ? '' : ' with a free Rozavudi account'}.`
              : 'Buy once, keep it on your Rozavudi account.'}
          </p>
        </div>
        {signedIn && (
          <button type="button" className="btn sm" onClick={onRefresh}>
            Refresh purchases
          </button>
        )}
      </div>
      {!live && <p className="store-note">Could not reach the store just now. These are the last known prices; the store page shows the current ones.</p>}
      {freeNote && (
        <p className="store-note store-free">
          {freeNote}: install and play every paid game, no purchase needed.
          {!signedIn && (
            <>
              {' '}
              <SignInToPlay onSignIn={onSignIn} />
            </>
          )}
        </p>
      )}

      <h2>Games</h2>
      <table className="tbl store-table">
        <tbody>
          {products.map((product) => {
            const owns = storeOwnership(product, entitlements);
            const priceLine = storePriceText(product, catalog, entitlements);
            const shownFree =
              freeForEveryone && (isPaid(product) || (product.addonGame && !product.staffOnly)) && !reallyOwned(product, ownership);
            let state = null;
            if (freeIds.includes(product.id) && freeText) state = <span className="owned">{freeText}</span>;
            else if (owns === 'owned') state = <span className="owned">Owned</span>;
            else if (owns === 'free') state = <span className="tag">Free</span>;
            return (
              <tr key={product.id}>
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
                <td className="store-price">{shownFree ? <FreePrice price={strikePrice(priceLine)} /> : <strong>{priceLine}</strong>}</td>
                <td>{state}</td>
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
          })}
        </tbody>
      </table>

      {addonsByProduct.some(([, rows]) => rows.length > 0) && (
        <>
          <h2>Add-ons</h2>
          <table className="tbl store-table">
            <thead>
              <tr>
                <th>Item</th>
                <th>Game</th>
                <th>What you get</th>
                <th className="right">Price</th>
                <th aria-label="Actions" />
              </tr>
            </thead>
            <tbody>
              {addonsByProduct.flatMap(([product, rows]) =>
                rows.map((addon) => {
                  const freeNow = freeForEveryone && !product.staffOnly;
                  return (
                    <tr key={`${product.id}/${addon.name}`}>
                      <td>
                        <strong>{addon.name}</strong>
                      </td>
                      <td>{product.title}</td>
                      <td className="wrap">{addon.detail}</td>
                      <td className="right">{freeNow && !addon.owned ? <FreePrice price={addon.priceText} /> : <strong>{addon.priceText}</strong>}</td>
                      <td className="right">
                        {freeNow ? (
                          <FreeCell owned={addon.owned} signedIn={signedIn} onSignIn={onSignIn} />
                        ) : addon.owned ? (
                          <span className="owned">Owned</span>
                        ) : (
                          <button type="button" className={addon.group ? 'btn sm' : 'btn sm p'} onClick={() => onBuy(product)}>
                            {addon.group ? 'Choose' : 'Buy'}
                          </button>
                        )}
                      </td>
                    </tr>
                  );
                }),
              )}
              {editions.map(([product, edition]) => {
                const tiers = tiersGranting(catalog, product.liveId).map((tier) => tier.name);
                const owned = product.entitlementIds.some((id) => entitlements?.[id] === 'owned');
                const really = reallyOwned(product, ownership);
                const price = formatPrice(edition.priceCents, edition.currency);
                const freeNow = freeForEveryone && isPaid(product);
                return (
                  <tr key={`${product.id}/edition`}>
                    <td>
                      <strong>{edition.name}</strong>
                    </td>
                    <td>{product.title}</td>
                    <td className="wrap">{tiers.length > 0 ? `Yours to keep, or included with ${tiers.join(', ')}` : 'Yours to keep'}</td>
                    <td className="right">{freeNow && !really ? <FreePrice price={price} /> : <strong>{price}</strong>}</td>
                    <td className="right">
                      {freeNow ? (
                        <FreeCell owned={really} signedIn={signedIn} onSignIn={onSignIn} />
                      ) : owned ? (
                        <span className="owned">Owned</span>
                      ) : (
                        <button type="button" className="btn sm p" onClick={() => onBuy(product)}>
                          Buy
                        </button>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </>
      )}

      {showTiers && (
        <>
          <h2>Support the studio</h2>
          <table className="tbl store-table">
            <thead>
              <tr>
                <th>Tier</th>
                <th>What it gives</th>
                <th className="right">Price</th>
                <th aria-label="Actions" />
              </tr>
            </thead>
            <tbody>
              {catalog.subscriptions.map((tier) => (
                <tr key={tier.id}>
                  <td>
                    <strong>{tier.name}</strong>
                  </td>
                  <td className="wrap">{tierDescription(tier, catalog)}</td>
                  <td className="right">{tierPriceText(tier)}</td>
                  <td className="right">
                    <button type="button" className="btn sm" onClick={() => onOpenUrl(platformAddress('/account'))}>
                      Subscribe
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {catalog.tiersNote && <p className="small muted store-tiers-note">{catalog.tiersNote}</p>}
        </>
      )}
    </div>
  );
}
