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
//   purchasesUnknown  nobody knows what the player owns: the screen says so, and what the player
//                may own reads "Not checked" and is not offered for sale
//   onBuy(product), onSignIn(), onOpenUrl(address), onOpenGame(product), onRefresh()

import { PURCHASES_UNCHECKED } from '../frame/purchases-unchecked.js';
import { SignInToPlay } from './FreeCells.jsx';
import { StoreAddons } from './StoreAddons.jsx';
import { StoreGames } from './StoreGames.jsx';
import { StoreTiers } from './StoreTiers.jsx';
import './store.css';

function TrustLine() {
  return (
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
  );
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
  purchasesUnknown = false,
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
  const tables = { products, catalog, entitlements, ownership, freeForEveryone, signedIn, purchasesUnknown, onBuy, onSignIn };

  return (
    <div className="store">
      <TrustLine />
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
      {purchasesUnknown && (
        <p className="store-note">
          {PURCHASES_UNCHECKED} Until they are, nothing you may own is offered for sale; Refresh purchases asks the platform again.
        </p>
      )}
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
      <StoreGames {...tables} freeIds={freeIds} freeText={freeText} onOpenGame={onOpenGame} />
      <StoreAddons {...tables} />
      <StoreTiers catalog={catalog} onOpenUrl={onOpenUrl} />
    </div>
  );
}
