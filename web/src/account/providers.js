// Account providers: the live one asks the native side, the demo one (a plain browser) keeps a
// pretend player in local storage. Both answer the same five operations: getSession, exchange,
// signOut, and the purchases as the platform gives them (fetchEntitlements, which passes every
// failure on) or as the page shows them (loadEntitlements, the same request with the stored map
// standing in for a failure, which it tells apart; it fails only with SessionEnded).
import { isMap } from '../lib/is-map.js';
import { errorText } from '../bridge/calls.js';
import { DEMO_ENTITLEMENTS, DEMO_USER } from '../state/demo.js';
import { ENTITLEMENTS_KEY, SESSION_KEY, readStored, removeStored, writeStored } from './storage.js';

const SIGNED_OUT = 'signed-out';

// An entitlements request failed and the stored session is gone with it: the native side deletes
// the session when the platform answers that it expired. The message is the request's own
// sentence; the page is to show the player signed out.
export class SessionEnded extends Error {}

export function liveProvider(invoke, inShell) {
  const getSession = async () => (inShell ? invoke('platform_session') : null);
  const forgetAccount = () => {
    removeStored(SESSION_KEY);
    removeStored(ENTITLEMENTS_KEY);
  };
  // Asked of the native side itself: a session that cannot be read, or no native side at all,
  // tells nothing, so only a plain "none" counts as ended.
  const sessionGone = () => invoke('platform_session').then((session) => session == null, () => false);
  const fetchEntitlements = async () => {
    let map;
    try {
      map = await invoke('platform_entitlements');
    } catch (failure) {
      if (!(await sessionGone())) throw failure;
      // The stored map belonged to the session that ended.
      forgetAccount();
      throw new SessionEnded(errorText(failure));
    }
    writeStored(ENTITLEMENTS_KEY, map);
    return map;
  };
  // While the session lasts the last stored map stands in when the platform cannot be reached;
  // `answered` says whether the platform gave the map, so that the page can ask again, and a map
  // of null says that nothing was stored either: nobody knows what the player owns.
  const loadEntitlements = async () => {
    try {
      return { entitlements: await fetchEntitlements(), answered: true };
    } catch (failure) {
      if (failure instanceof SessionEnded) throw failure;
      const stored = readStored(ENTITLEMENTS_KEY);
      return { entitlements: isMap(stored) ? stored : null, answered: false };
    }
  };
  return {
    mode: 'live',
    getSession,
    exchange(code) {
      return invoke('platform_exchange', { code });
    },
    async signOut() {
      await invoke('platform_sign_out');
      forgetAccount();
    },
    // For a refresh the player asked for: a failure is passed on, so that it can be shown.
    fetchEntitlements,
    loadEntitlements,
  };
}

export function demoProvider() {
  const fetchEntitlements = async () => {
    if (readStored(SESSION_KEY) === SIGNED_OUT) return {};
    const stored = readStored(ENTITLEMENTS_KEY);
    return isMap(stored) ? stored : { ...DEMO_ENTITLEMENTS };
  };
  return {
    mode: 'demo',
    async getSession() {
      const stored = readStored(SESSION_KEY);
      if (stored === SIGNED_OUT) return null;
      return isMap(stored) ? stored : DEMO_USER;
    },
    async exchange() {
      writeStored(SESSION_KEY, DEMO_USER);
      writeStored(ENTITLEMENTS_KEY, DEMO_ENTITLEMENTS);
      return DEMO_USER;
    },
    async signOut() {
      writeStored(SESSION_KEY, SIGNED_OUT);
      removeStored(ENTITLEMENTS_KEY);
    },
    fetchEntitlements,
    loadEntitlements: async () => ({ entitlements: await fetchEntitlements(), answered: true }),
  };
}
