// The account area of the page state: the provider, who is signed in, what they own, whether the
// start-up load has answered and whether the player goes on as a guest; with signing in and out,
// guest mode and "Refresh purchases".
import { useEffect, useRef, useState } from 'react';
import { invokeCommand, isDesktopShell, subscribeSignInCode } from '../bridge/calls.js';
import { demoProvider, liveProvider } from './providers.js';
import { storedGuest } from './storage.js';
import { continueAsGuest, refreshPurchases, signOutPlayer, startSignIn } from './sign-in.js';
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
  const [loaded, setLoaded] = useState(false);
  const [guest, setGuest] = useState(storedGuest);
  // The sign-in attempt under way: a new one ends it, and so does App's removal.
  const signInAttempt = useRef(null);
  useEffect(() => () => signInAttempt.current?.close(), []);
  const entitlementLoads = useRef(0);
  useStartupLoad(provider, { setSession, setEntitlements, setLoaded });

  // What the sign-in operations read and change.
  const signInContext = {
    provider,
    invoke: invokeCommand,
    subscribeSignInCode,
    signInAttempt,
    entitlementLoads,
    setSession,
    setEntitlements,
    setGuest,
    setView,
    setSelectedId,
    showToast,
  };
  return {
    provider,
    session,
    entitlements,
    loaded,
    guest,
    startSignIn: (providerName) => startSignIn(providerName, signInContext),
    signOut: () => signOutPlayer(signInContext),
    continueAsGuest: () => continueAsGuest(signInContext),
    refreshPurchases: () => refreshPurchases(signInContext),
    // The account button and the sign-in prompts leave guest mode for this run only.
    leaveGuestMode: () => setGuest(false),
  };
}
