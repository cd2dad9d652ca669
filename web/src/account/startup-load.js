// The first load of the page: session and entitlements together.
import { isMap } from '../lib/is-map.js';
import { useLatestLoad } from '../loads/latest-load.js';
import { SessionEnded } from './providers.js';

// A session that cannot be read counts as signed out, so the page never stays on its loading
// line; so does one that the entitlements request ended, which was read a moment before it went.
export function useStartupLoad(provider, { setSession, setEntitlements, setLoaded }) {
  useLatestLoad(
    (run) => {
      run.apply(Promise.allSettled([provider.getSession(), provider.getEntitlements()]), ([session, entitlements]) => {
        const ended = entitlements.status === 'rejected' && entitlements.reason instanceof SessionEnded;
        setSession(session.status === 'fulfilled' && !ended ? session.value ?? null : null);
        setEntitlements(entitlements.status === 'fulfilled' && isMap(entitlements.value) ? entitlements.value : {});
        setLoaded(true);
      });
    },
    [provider, setSession, setEntitlements, setLoaded],
  );
}
