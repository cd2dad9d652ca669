// Account providers: the live one asks the native side, the demo one (a plain browser) keeps a
// pretend player in local storage. Both answer the same five operations: getSession, exchange,
// signOut, getEntitlements (never fails) and fetchEntitlements (passes a failure on).
import { DEMO_ENTITLEMENTS, DEMO_USER } from './demo.js';
import { ENTITLEMENTS_KEY, SESSION_KEY, readStored, removeStored, writeStored } from './storage.js';

const SIGNED_OUT = 'signed-out';

const isMap = (value) => value != null && typeof value === 'object' && !Array.isArray(value);

export function liveProvider(invoke, inShell) {
  const fetchEntitlements = async () => {
    const map = await invoke('platform_entitlements');
    writeStored(ENTITLEMENTS_KEY, map);
    return map;
  };
  return {
    mode: 'live',
    async getSession() {
      if (!inShell) return null;
      return invoke('platform_session');
    },
    exchange(code) {
      return invoke('platform_exchange', { code });
    },
    async signOut() {
      await invoke('platform_sign_out');
      removeStored(SESSION_KEY);
      removeStored(ENTITLEMENTS_KEY);
    },
    // For a refresh the player asked for: a failure is passed on, so that it can be shown.
    fetchEntitlements,
    // Never fails: the last stored map stands in while the platform cannot be reached.
    async getEntitlements() {
      try {
        return await fetchEntitlements();
      } catch {
        const stored = readStored(ENTITLEMENTS_KEY);
        return isMap(stored) ? stored : {};
      }
    },
  };
}

export function demoProvider() {
  const getEntitlements = async () => {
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
    getEntitlements,
    fetchEntitlements: getEntitlements,
  };
}
