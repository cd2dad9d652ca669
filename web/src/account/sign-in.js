// Signing in through the browser, signing out, guest mode and refreshing purchases. `page`
// carries the provider and the account hook's setters setSession, setEntitlements and setGuest;
// App's setView, setSelectedId and showToast; and invoke, subscribeSignInCode, signInAttempt (a
// ref that holds the sign-in attempt under way) and entitlementLoads (a ref that numbers
// entitlement requests).
import { errorText } from '../lib/native.js';
import { platformAddress } from '../products/hosts.js';
import { SessionEnded } from './providers.js';
import { GUEST_KEY, writeStored } from './storage.js';

export const ACCOUNT_PAGE = platformAddress('/account');
export const SUBSCRIPTION_PAGE = platformAddress('/account/subscription/manage');

const PROVIDER_LABELS = { qhr: 'Rozavudi Games', discord: 'Discord', demo: 'a local demo account' };

export function providerLabel(provider) {
  return Object.hasOwn(PROVIDER_LABELS, provider) ? PROVIDER_LABELS[provider] : String(provider ?? '');
}

export function signInStartAddress(provider, port, state) {
  const query = new URLSearchParams();
  query.append('provider', provider);
  query.append('port', String(port));
  query.append('state', state);
  return `${platformAddress('/account/launcher/start')}?${query}`;
}

// page.entitlementLoads: the account hook's ref to the number of the latest entitlement request. Answers may
// come back in any order: only the latest request's is applied, and a sign-out makes every
// request under way stale.
function startEntitlementLoad(page) {
  page.entitlementLoads.current += 1;
  const ticket = page.entitlementLoads.current;
  return () => ticket === page.entitlementLoads.current;
}

// The page as after "Sign out": also where it goes when the native side has ended the session,
// so that it never shows a player signed in whom the launcher has signed out.
function showSignedOut(page) {
  page.entitlementLoads.current += 1;
  page.setSession(null);
  page.setEntitlements({});
  page.setSelectedId(null);
  page.setView('library');
}

// Asks the provider through `request` and applies the answer while it is the latest request's;
// answers whether it did. A failure of the latest request goes to the caller, after the page has
// gone signed out when the session ended with it.
async function applyEntitlements(page, request) {
  const isLatest = startEntitlementLoad(page);
  let map;
  try {
    map = await request();
  } catch (failure) {
    if (!isLatest()) return false;
    if (failure instanceof SessionEnded) showSignedOut(page);
    throw failure;
  }
  if (!isLatest()) return false;
  page.setEntitlements(map);
  return true;
}

// After a sign-in: the provider's stored map stands in for a failure while the session lasts.
export async function refreshEntitlements(page) {
  await applyEntitlements(page, () => page.provider.getEntitlements());
}

// One sign-in attempt's hold on the sign-in-code event. Closing it ends the subscription, at once
// or as soon as the subscription is made, and its handler takes no code after that.
function newAttempt() {
  let closed = false;
  let end = null;
  return {
    get open() {
      return !closed;
    },
    hold(stop) {
      if (closed) stop();
      else end = stop;
    },
    close() {
      if (closed) return;
      closed = true;
      end?.();
      end = null;
    },
  };
}

// page.signInAttempt: the account hook's ref to the attempt under way (see newAttempt), or null.
export async function startSignIn(provider, page) {
  if (page.provider.mode === 'demo') {
    try {
      page.setSession(await page.provider.exchange('demo'));
      await refreshEntitlements(page);
      page.showToast('Signed in to a local demo session. Purchases are simulated.');
    } catch (failure) {
      page.showToast(errorText(failure));
    }
    return;
  }
  // Every attempt's handler would receive the same code: a new attempt ends the one before.
  const attempt = newAttempt();
  page.signInAttempt.current?.close();
  page.signInAttempt.current = attempt;
  try {
    const { port, state } = await page.invoke('begin_sign_in');
    if (!attempt.open) return;
    // One code per attempt: the handler ends its own subscription before it exchanges.
    const onCode = async (code) => {
      if (!attempt.open) return;
      attempt.close();
      try {
        const session = await page.provider.exchange(code);
        page.setSession(session);
        await refreshEntitlements(page);
        page.showToast(`Signed in as ${session.username}.`);
      } catch (failure) {
        page.showToast(errorText(failure));
      }
    };
    attempt.hold(await page.subscribeSignInCode(onCode));
    if (!attempt.open) return;
    await page.invoke('open_external', { url: signInStartAddress(provider, port, state) });
    if (attempt.open) page.showToast('Finish signing in in your browser, then return to the launcher.');
  } catch (failure) {
    attempt.close();
    page.showToast(errorText(failure));
  }
}

// A sign-out the native side refuses leaves the player signed in, without a word.
export async function signOutPlayer(page) {
  try {
    await page.provider.signOut();
  } catch {
    return;
  }
  showSignedOut(page);
  page.showToast('Signed out.');
}

export function continueAsGuest(page) {
  writeStored(GUEST_KEY, '1');
  page.setGuest(true);
}

// "Refresh purchases" on the account screen and the store. Unlike the refresh after a sign-in, a
// failure here is the player's to see, and the purchases shown stay as they were, unless the
// session ended with it.
export async function refreshPurchases(page) {
  try {
    if (await applyEntitlements(page, () => page.provider.fetchEntitlements())) page.showToast('Purchases refreshed.');
  } catch (failure) {
    page.showToast(errorText(failure));
  }
}
