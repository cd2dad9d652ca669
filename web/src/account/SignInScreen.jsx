// Shown in place of every view while the player is neither signed in nor a guest.
//
// Props: freeGames (library rows whose product needs no entitlement), onSignIn(provider),
//   onContinueAsGuest().
import { ProductThumb } from '../frame/ProductThumb.jsx';

export function SignInScreen({ freeGames, onSignIn, onContinueAsGuest }) {
  return (
    <div className="signin">
      <section>
        <h1 className="big">Sign in</h1>
        <p className="secondary">Access your games, purchases, and memberships.</p>
        <button type="button" className="btn p block" onClick={() => onSignIn('qhr')}>
          Sign in with Rozavudi Games
        </button>
        <p className="small muted">Use your Rarod Aruruz login. New here? Create an account on the sign-in page.</p>
        <div className="divider">
          <span>Other ways in</span>
        </div>
        <button type="button" className="btn s block" onClick={() => onSignIn('discord')}>
          Discord
        </button>
        <button type="button" className="btn block guest" onClick={onContinueAsGuest}>
          Continue without signing in
        </button>
        <p className="small muted">Free games work without an account.</p>
        <p className="note">
          <b>Payments by Stripe.</b> We never see your card. Every purchase has a 14 day refund.
        </p>
      </section>
      <section>
        <h3>Playable without an account</h3>
        <table className="tbl">
          <tbody>
            {freeGames.map((row) => (
              <tr key={row.product.id}>
                <td>
                  <div className="rowhead">
                    <ProductThumb product={row.product} />
                    <div>
                      <b>{row.title}</b>
                      <div className="small">{row.blurb}</div>
                    </div>
                  </div>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="small muted">Signing in adds your purchases and one login across every device.</p>
      </section>
    </div>
  );
}
