// What the store shows in place of a price or a buy button while free access is in force.

// price: the price struck through beside "Free", or null when the catalogue has none to strike.
export function FreePrice({ price }) {
  return (
    <>
      <strong>Free</strong>
      {price != null && (
        <>
          {' '}
          <s className="small muted">{price}</s>
        </>
      )}
    </>
  );
}

export function SignInToPlay({ onSignIn }) {
  return (
    <button type="button" className="btn sm p" onClick={onSignIn}>
      Sign in to play free
    </button>
  );
}

export function FreeCell({ owned, signedIn, onSignIn }) {
  if (owned) return <span className="owned">Owned</span>;
  if (signedIn) return <span className="tag">Free</span>;
  return <SignInToPlay onSignIn={onSignIn} />;
}
