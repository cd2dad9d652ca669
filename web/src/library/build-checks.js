// A player's "Check for builds" on a game page follows that game's own lookups: the account's two
// release lookups of an account-gated game, else the release manifest. The page says that the
// check is under way until they have all answered or failed, and the toast that ends the check
// gives the failure of one of them, never that of another game's lookup.
import { productById } from '../products/table.js';

export const isAccountGated = (productId) => Boolean(productById(productId)?.authenticatedDownload);

// The toast that ends a check with a failure: it may come long after the click, on another game's
// page, so it names the game, as its page does (a desktop app by the game it belongs to).
export function checkFailureText(productId, failure) {
  const product = productById(productId);
  const game = (product?.companionOf && productById(product.companionOf)) || product;
  return `Could not check builds of ${game?.title ?? productId}: ${failure}`;
}

// Calls done(failure) once `count` lookups have come back: the text of the first that failed, or
// null when all of them answered. Each lookup reports once, through answered() or failed(text).
export function lookupOutcomes(count, done) {
  let waiting = count;
  let failure = null;
  const settle = (text) => {
    failure ??= text;
    waiting -= 1;
    if (waiting === 0) done(failure);
  };
  return { answered: () => settle(null), failed: (text) => settle(text) };
}
