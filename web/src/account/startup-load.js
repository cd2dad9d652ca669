// The first load of the page: session and entitlements together.
import { isMap } from '../lib/is-map.js';
import { useLatestLoad } from '../loads/latest-load.js';
import { SessionEnded } from './providers.js';

// A session that cannot be read counts as signed out, so the page never stays on its loading
// line; so does one that the entitlements request ended, which was read a moment before it went.
// The session goes to onSessionRead as soon as it is read, for the account button, which shows the
// player while the entitlements request may take its time. Purchases that the platform did not
// give (the stored map standing in) are marked to be asked for again, and as unknown when nothing
// was stored to stand in.
export function useStartupLoad(provider, { setSession, setEntitlements, setEntitlementsFailed, setPurchasesUnknown, setLoaded, onSessionRead }) {
  useLatestLoad(
    (run) => {
      const sessionRead = provider.getSession();
      run.apply(sessionRead, (session) => onSessionRead(session ?? null));
      run.apply(Promise.allSettled([sessionRead, provider.loadEntitlements()]), ([session, entitlements]) => {
        const ended = entitlements.status === 'rejected' && entitlements.reason instanceof SessionEnded;
        const signedIn = session.status === 'fulfilled' && !ended ? session.value ?? null : null;
        const loaded = entitlements.status === 'fulfilled' ? entitlements.value : null;
        setSession(signedIn);
        setEntitlements(isMap(loaded?.entitlements) ? loaded.entitlements : {});
        setEntitlementsFailed(signedIn != null && loaded?.answered !== true);
        setPurchasesUnknown(signedIn != null && loaded?.answered !== true && !isMap(loaded?.entitlements));
        setLoaded(true);
      });
    },
    [provider, setSession, setEntitlements, setEntitlementsFailed, setPurchasesUnknown, setLoaded, onSessionRead],
  );
}
