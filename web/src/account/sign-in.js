// Signing in through the browser, signing out, guest mode and refreshing purchases. `context`,
// the account hook's sign-in context, carries the provider and the account hook's setters
// setSession, setEntitlements, setEntitlementsFailed, setPurchasesUnknown and setGuest; App's setView, setSelectedId
// and showToast; and invoke, subscribeSignInCode, signInAttempt (a ref that holds the sign-in
// attempt under way) and entitlementLoads (a ref that numbers entitlement requests).
import { errorText } from '../bridge/calls.js';
import { platformAddress } from '../products/hosts.js';
import { SessionEnded } from './providers.js';
import { purchasesFailureText } from './purchases-failure.js';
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

// context.entitlementLoads: the account hook's ref to the number of the latest entitlement
// request. Answers may come back in any order: only the latest request's is applied, and a
// sign-out makes every request under way stale.
function startEntitlementLoad(context) {
  context.entitlementLoads.current += 1;
  const ticket = context.entitlementLoads.current;
  return () => ticket === context.entitlementLoads.current;
}

// The page as after "Sign out": also where it goes when the native side has ended the session,
// so that it never shows a player signed in whom the launcher has signed out.
function showSignedOut(context) {
  context.entitlementLoads.current += 1;
  context.setSession(null);
  context.setEntitlements({});
  context.setEntitlementsFailed(false);
  context.setPurchasesUnknown(false);
  context.setSelectedId(null);
  context.setView('library');
}

// Asks the provider through `request`, which gives { entitlements, answered } (see the
// providers' loadEntitlements), and applies that while it is the latest request's: the map
// replaces the page's, and a map that the platform did not give is marked to be asked for again
// (the feed schedule's retries); without one (nothing was stored) the purchases are unknown. Answers whether it applied it. A failure of the latest request goes to
// the caller, after the page has gone signed out when the session ended with it.
async function applyEntitlements(context, request) {
  const isLatest = startEntitlementLoad(context);
  let loaded;
  try {
    loaded = await request();
  } catch (failure) {
    if (!isLatest()) return false;
    if (failure instanceof SessionEnded) showSignedOut(context);
    throw failure;
  }
  if (!isLatest()) return false;
  context.setEntitlements(loaded.entitlements ?? {});
  context.setEntitlementsFailed(!loaded.answered);
  context.setPurchasesUnknown(loaded.entitlements == null);
  return true;
}

// The platform's answer itself, for the requests whose failure changes no purchases shown.
const platformAnswer = (context) => async () => ({ entitlements: await context.provider.fetchEntitlements(), answered: true });

// After a sign-in: the provider's stored map stands in for a failure while the session lasts.
export async function refreshEntitlements(context) {
  await applyEntitlements(context, () => context.provider.loadEntitlements());
}

// The feed schedule's new try at purchases that the platform did not give: only its answer
// replaces what the page shows, and a failure waits, silently, for the schedule's next try (a
// session that it ended still shows the player signed out).
export async function retryEntitlements(context) {
  try {
    await applyEntitlements(context, platformAnswer(context));
  } catch {
    // Asked again with the feed schedule's next try.
  }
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

// context.signInAttempt: the account hook's ref to the attempt under way (see newAttempt), or null.
export async function startSignIn(provider, context) {
  if (context.provider.mode === 'demo') {
    try {
      context.setSession(await context.provider.exchange('demo'));
      await refreshEntitlements(context);
      context.showToast('Signed in to a local demo session. Purchases are simulated.');
    } catch (failure) {
      context.showToast(errorText(failure));
    }
    return;
  }
  // Every attempt's handler would receive the same code: a new attempt ends the one before.
  const attempt = newAttempt();
  context.signInAttempt.current?.close();
  context.signInAttempt.current = attempt;
  try {
    const { port, state } = await context.invoke('begin_sign_in');
    if (!attempt.open) return;
    // One code per attempt: the handler ends its own subscription before it exchanges.
    const onCode = async (code) => {
      if (!attempt.open) return;
      attempt.close();
      try {
        const session = await context.provider.exchange(code);
        context.setSession(session);
        await refreshEntitlements(context);
        context.showToast(`Signed in as ${session.username}.`);
      } catch (failure) {
        context.showToast(errorText(failure));
      }
    };
    attempt.hold(await context.subscribeSignInCode(onCode));
    if (!attempt.open) return;
    await context.invoke('open_external', { url: signInStartAddress(provider, port, state) });
    if (attempt.open) context.showToast('Finish signing in in your browser, then return to the launcher.');
  } catch (failure) {
    attempt.close();
    context.showToast(errorText(failure));
  }
}

// A sign-out the native side refuses leaves the player signed in, without a word.
export async function signOutPlayer(context) {
  try {
    await context.provider.signOut();
  } catch {
    return;
  }
  showSignedOut(context);
  context.showToast('Signed out.');
}

export function continueAsGuest(context) {
  writeStored(GUEST_KEY, '1');
  context.setGuest(true);
}

// "Refresh purchases" on every screen that offers it. Unlike the refresh after a sign-in, a
// failure here is the player's to see, and the purchases shown stay as they were, unless the
// session ended with it; otherwise they are marked to be asked for again, as the toast promises,
// whether or not the map shown came from the platform.
export async function refreshPurchases(context) {
  try {
    if (await applyEntitlements(context, platformAnswer(context))) context.showToast('Purchases refreshed.');
  } catch (failure) {
    if (failure instanceof SessionEnded) {
      context.showToast(errorText(failure));
      return;
    }
    context.setEntitlementsFailed(true);
    context.showToast(purchasesFailureText(errorText(failure)));
  }
}
