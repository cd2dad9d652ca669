// The "account" view: who is signed in, how, what they own, and the subscription tiers.
//
// Props: session, entitlements (effectiveEntitlements), purchasesUnknown (nobody knows what the
//   player owns: the list then claims nothing), catalog (the catalogue, or null),
//   onSignIn(provider), onSignOut(), onRefresh() ("Refresh purchases"), onOpenUrl(address).
import { initialOf } from '../lib/initial.js';
import { PURCHASES_UNCHECKED } from '../frame/purchases-unchecked.js';
import { PRODUCTS } from '../products/table.js';
import { ACCOUNT_PAGE, SUBSCRIPTION_PAGE, providerLabel } from './sign-in.js';
import { namingProduct, tierDescription } from '../products/catalog.js';
import { tierPriceText } from '../products/catalog-prices.js';

// name: the catalogue's (namingProduct), else the first table product listing the id, else the id
// itself. game: the table product listing the id, else the one whose add-ons the item is.
export function purchaseRows(entitlements, catalog) {
  return Object.entries(entitlements ?? {})
    .filter(([, value]) => value === 'owned')
    .map(([id]) => {
      const product = PRODUCTS.find((item) => item.entitlementIds.includes(id)) ?? null;
      const item = namingProduct(catalog, id);
      const game = product ?? (item ? PRODUCTS.find((candidate) => candidate.addonGame != null && candidate.addonGame === item.game) : null);
      return { id, name: item?.name ?? product?.title ?? id, game: game?.title ?? '' };
    });
}

function SignedOut({ onSignIn }) {
  return (
    <div className="account">
      <h1>Account</h1>
      <section className="panel narrow">
        <h3>You are not signed in</h3>
        <p>Sign in to load your purchases and backer benefits.</p>
        <div className="buttons">
          <button type="button" className="btn p" onClick={() => onSignIn('qhr')}>
            Sign in with Rozavudi Games
          </button>
          <button type="button" className="btn" onClick={() => onSignIn('discord')}>
            Discord
          </button>
        </div>
      </section>
    </div>
  );
}

export function AccountScreen({ session, entitlements, purchasesUnknown = false, catalog, onSignIn, onSignOut, onRefresh, onOpenUrl }) {
  if (!session) return <SignedOut onSignIn={onSignIn} />;
  const label = providerLabel(session.provider);
  const purchases = purchaseRows(entitlements, catalog);
  const tiers = catalog?.subscriptions ?? [];
  return (
    <div className="account">
      <div className="head">
        <h1>Account</h1>
        <div className="buttons">
          <button type="button" className="btn sm" onClick={onRefresh}>
            Refresh purchases
          </button>
          <button type="button" className="btn sm" onClick={onSignOut}>
            Sign out
          </button>
        </div>
      </div>
      <div className="columns account-columns">
        <div>
          <section className="panel identity">
            <span className="avatar big" aria-hidden="true">{initialOf(session.username)}</span>
            <div>
              <div className="identity-name">{session.username}</div>
              <div className="muted">
                Signed in with {label}
                {session.email ? `. ${session.email}` : ''}
              </div>
            </div>
          </section>
          <h2>Sign-in methods</h2>
          <table className="tbl">
            <tbody>
              <tr>
                <td>
                  <b>{label}</b>
                </td>
                <td>
                  <span className="owned">Connected</span>
                </td>
                <td className="right muted">This session</td>
              </tr>
              <tr>
                <td colSpan={2} className="muted wrap">
                  Connect or disconnect other sign-in methods on your account page.
                </td>
                <td className="right">
                  <button type="button" className="btn sm" onClick={() => onOpenUrl(ACCOUNT_PAGE)}>
                    Manage
                  </button>
                </td>
              </tr>
            </tbody>
          </table>
          <h2>Purchases</h2>
          {purchasesUnknown && <div className="empty">{PURCHASES_UNCHECKED} Refresh purchases asks the platform again.</div>}
          {purchases.length === 0 && !purchasesUnknown && <div className="empty">No purchases on this account yet.</div>}
          {purchases.length > 0 && (
            <table className="tbl">
              <thead>
                <tr>
                  <th>Item</th>
                  <th>Game</th>
                  <th className="right">Receipt</th>
                </tr>
              </thead>
              <tbody>
                {purchases.map((purchase) => (
                  <tr key={purchase.id}>
                    <td>{purchase.name}</td>
                    <td className="muted">{purchase.game}</td>
                    <td className="right">
                      <button type="button" className="btn sm" onClick={() => onOpenUrl(ACCOUNT_PAGE)}>
                        View
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
        <div>
          {tiers.map((tier) => (
            <section key={tier.id} className="panel tier">
              <h3>{tier.name}</h3>
              <div className="tier-price">{tierPriceText(tier)}</div>
              <p className="small">{tierDescription(tier, catalog)}</p>
            </section>
          ))}
          <button type="button" className="btn sm" onClick={() => onOpenUrl(SUBSCRIPTION_PAGE)}>
            Manage subscription
          </button>
          <p className="small muted">Cancel any time. Installed games keep working offline. Refunds within 14 days.</p>
        </div>
      </div>
    </div>
  );
}
