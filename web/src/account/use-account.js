// The account area of the page state: the provider, who is signed in, what they own (and whether
// the platform failed to say so, `entitlementsFailed`, with nothing stored to stand in,
// `purchasesUnknown`), whether the start-up load has answered
// and whether the player goes on as a guest; with signing in and out, guest mode, "Refresh
// purchases" and the feed schedule's new try at purchases that failed.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invokeCommand, isDesktopShell, subscribeSignInCode } from '../bridge/calls.js';
import { demoProvider, liveProvider } from './providers.js';
import { storedGuest } from './storage.js';
import { continueAsGuest, refreshPurchases, retryEntitlements, signOutPlayer, startSignIn } from './sign-in.js';
import { useStartupLoad } from './startup-load.js';

function createProvider() {
  return isDesktopShell ? liveProvider(invokeCommand, isDesktopShell) : demoProvider();
}

// setView and setSelectedId are App's: a sign-out, or a session that the native side ended,
// shows the library.
export function useAccount({ setView, setSelectedId, showToast }) {
  const [provider] = useState(createProvider);
  const [session, setSession] = useState(null);
  const [entitlements, setEntitlements] = useState({});
  // The purchases shown are no answer of the platform (the stored map, or none, stands in): they
  // are asked for again (retryIfFailed) until one comes.
  const [entitlementsFailed, setEntitlementsFailed] = useState(false);
  // Nor was any map stored: what the player owns is not known, and no screen may say "none".
  const [purchasesUnknown, setPurchasesUnknown] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [guest, setGuest] = useState(storedGuest);
  // The session as the start-up load read it, before its entitlements request has answered.
  const [sessionRead, setSessionRead] = useState(null);
  // The sign-in attempt under way: a new one ends it, and so does App's removal.
  const signInAttempt = useRef(null);
  useEffect(() => () => signInAttempt.current?.close(), []);
  const entitlementLoads = useRef(0);
  useStartupLoad(provider, { setSession, setEntitlements, setEntitlementsFailed, setPurchasesUnknown, setLoaded, onSessionRead: setSessionRead });

  // What the sign-in operations read and change.
  const signInContext = {
    provider,
    invoke: invokeCommand,
    subscribeSignInCode,
    signInAttempt,
    entitlementLoads,
    setSession,
    setEntitlements,
    setEntitlementsFailed,
    setPurchasesUnknown,
    setGuest,
    setView,
    setSelectedId,
    showToast,
  };

  // Stable, for the feed schedule, which calls it with every feed load and on the player's
  // returns between them: asks again for purchases that the platform did not give, while a
  // player is signed in, and says whether it did.
  const retry = useRef(null);
  retry.current = entitlementsFailed && session != null ? () => retryEntitlements(signInContext) : null;
  const retryIfFailed = useCallback(() => {
    if (!retry.current) return false;
    retry.current();
    return true;
  }, []);

  return {
    provider,
    session,
    entitlements,
    entitlementsFailed,
    purchasesUnknown,
    loaded,
    guest,
    // Who the account button shows: the player signed in, or while the start-up load runs, the
    // player whose session it has read.
    signedInAs: loaded ? session : sessionRead,
    retryIfFailed,
    startSignIn: (providerName) => startSignIn(providerName, signInContext),
    signOut: () => signOutPlayer(signInContext),
    continueAsGuest: () => continueAsGuest(signInContext),
    refreshPurchases: () => refreshPurchases(signInContext),
    // The account button and the sign-in prompts leave guest mode for this run only.
    leaveGuestMode: () => setGuest(false),
  };
}
