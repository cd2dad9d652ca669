// The page's loads, polls and subscriptions, each an effect of App that writes App's state
// through the setters it is given. Every load drops the answers of runs that its inputs (or
// App's removal) have made stale.
import { useEffect, useRef } from 'react';
import { PRODUCTS } from '../products/table.js';
import { SessionEnded } from './providers.js';
import { errorText } from '../lib/native.js';
import { accountGatedProducts, mergeManifest, withEntry, withLookupOutcome, withoutIds } from './releases.js';

const isMap = (value) => value != null && typeof value === 'object' && !Array.isArray(value);
const ignore = () => {};

export const PLAYTIME_PERIOD = 5_000;

// Session and entitlements together. A session that cannot be read counts as signed out, so the
// page never stays on its loading line; so does one that the entitlements request ended, which
// was read a moment before it went.
export function useStartupLoad(provider, { setSession, setEntitlements, setLoaded }) {
  useEffect(() => {
    let gone = false;
    Promise.allSettled([provider.getSession(), provider.getEntitlements()]).then(([session, entitlements]) => {
      if (gone) return;
      const ended = entitlements.status === 'rejected' && entitlements.reason instanceof SessionEnded;
      setSession(session.status === 'fulfilled' && !ended ? session.value ?? null : null);
      setEntitlements(entitlements.status === 'fulfilled' && isMap(entitlements.value) ? entitlements.value : {});
      setLoaded(true);
    });
    return () => {
      gone = true;
    };
  }, [provider, setSession, setEntitlements, setLoaded]);
}

export function usePlaytimePoll(inShell, invoke, setPlaytimes) {
  useEffect(() => {
    if (!inShell) return undefined;
    let latest = 0;
    let gone = false;
    const poll = () => {
      latest += 1;
      const ticket = latest;
      invoke('playtime').then((answer) => {
        if (!gone && ticket === latest && isMap(answer)) setPlaytimes(answer);
      }, ignore);
    };
    poll();
    const timer = setInterval(poll, PLAYTIME_PERIOD);
    window.addEventListener('focus', poll);
    return () => {
      gone = true;
      clearInterval(timer);
      window.removeEventListener('focus', poll);
    };
  }, [inShell, invoke, setPlaytimes]);
}

// Once at mount, and again whenever `retries` changes (the page asks again while the catalogue it
// shows is the built-in one). A catalogue that cannot be used never replaces one that could.
export function useCatalogLoad(loadCatalog, setCatalog, retries) {
  useEffect(() => {
    let gone = false;
    loadCatalog().then((answer) => {
      if (!gone) setCatalog((current) => (answer.live || current == null ? answer : current));
    }, ignore);
    return () => {
      gone = true;
    };
  }, [loadCatalog, setCatalog, retries]);
}

export function useLauncherChecks(inShell, { invoke, checkLauncherUpdate, setLauncherUpdate, setCapabilities }) {
  useEffect(() => {
    if (!inShell) return undefined;
    let gone = false;
    checkLauncherUpdate().then((update) => {
      if (!gone && update) setLauncherUpdate(update);
    }, ignore);
    invoke('launcher_capabilities').then(
      (names) => {
        if (!gone) setCapabilities(Array.isArray(names) ? names.filter((name) => typeof name === 'string') : []);
      },
      () => {
        if (!gone) setCapabilities([]);
      },
    );
    return () => {
      gone = true;
    };
  }, [inShell, invoke, checkLauncherUpdate, setLauncherUpdate, setCapabilities]);
}

export function useReleaseManifest(inShell, buildCheck, { invoke, setReleases, setPreviews }) {
  useEffect(() => {
    if (!inShell) return undefined;
    let gone = false;
    invoke('get_release_manifest').then((manifest) => {
      if (gone || !isMap(manifest)) return;
      setReleases((current) => mergeManifest(current, manifest.products));
      setPreviews((current) => mergeManifest(current, manifest.previews));
    }, ignore);
    return () => {
      gone = true;
    };
  }, [inShell, buildCheck, invoke, setReleases, setPreviews]);
}

export function useInstalledProducts(inShell, { invoke, setInstalls }) {
  useEffect(() => {
    if (!inShell) return undefined;
    let gone = false;
    invoke('installed_products').then((installs) => {
      if (!gone && isMap(installs)) setInstalls(installs);
    }, ignore);
    return () => {
      gone = true;
    };
  }, [inShell, invoke, setInstalls]);
}

// visible: the visible products; their ids form the key that reruns the lookups. A lookup that
// fails keeps what the page had: only an answer replaces or removes a release, and only an answer
// of the full channel counts as checked. A failure is marked in `releaseFailed` until an answer
// comes; `retries` changes when failed lookups are to be asked again. A run that the player's
// "Check for builds" started reports its first failure as a toast.
export function useAccountReleases(
  inShell,
  username,
  visible,
  { buildCheck, retries },
  { invoke, setReleases, setPreviews, setReleaseChecked, setReleaseFailed, showToast },
) {
  const gated = accountGatedProducts(visible);
  const key = gated.map((product) => product.id).join(',');
  const lastBuildCheck = useRef(buildCheck);
  useEffect(() => {
    if (!inShell) return undefined;
    const askedByPlayer = lastBuildCheck.current !== buildCheck;
    lastBuildCheck.current = buildCheck;
    const products = accountGatedProducts(visible);
    const ids = products.map((product) => product.id);
    if (username == null) {
      setReleaseChecked({});
      setReleaseFailed({});
      setReleases((current) => withoutIds(current, ids));
      setPreviews((current) => withoutIds(current, ids));
      return undefined;
    }
    let gone = false;
    let told = false;
    const lookup = (product, channel, apply) =>
      invoke('account_release', { commercialId: product.entitlementIds[0], channel }).then(
        (release) => {
          if (gone) return;
          apply(isMap(release) ? release : null);
          setReleaseFailed((current) => withLookupOutcome(current, product.id, channel, false));
        },
        (failure) => {
          if (gone) return;
          setReleaseFailed((current) => withLookupOutcome(current, product.id, channel, true));
          if (askedByPlayer && !told) {
            told = true;
            showToast(errorText(failure));
          }
        },
      );
    for (const product of products) {
      lookup(product, 'preview', (release) => setPreviews((current) => withEntry(current, product.id, release)));
      lookup(product, 'full', (release) => {
        setReleases((current) => withEntry(current, product.id, release));
        setReleaseChecked((current) => ({ ...current, [product.id]: true }));
      });
    }
    return () => {
      gone = true;
    };
    // The key stands for the visible account-gated products.
  }, [inShell, username, key, buildCheck, retries, invoke, setReleases, setPreviews, setReleaseChecked, setReleaseFailed, showToast]);
}

// Desktop apps with a setup of their own are found through the Windows registry.
export function useDesktopAppDetection(inShell, platform, { invoke, setInstalls }) {
  useEffect(() => {
    if (!inShell || platform !== 'windows') return undefined;
    let gone = false;
    for (const product of PRODUCTS.filter((item) => item.registryApp)) {
      invoke('detect_desktop_app', { productId: product.id }).then((app) => {
        if (gone || !isMap(app)) return;
        setInstalls((current) => ({ ...current, [product.id]: { version: app.version, executable: app.installLocation, installedAt: 0 } }));
      }, ignore);
    }
    return () => {
      gone = true;
    };
  }, [inShell, platform, invoke, setInstalls]);
}

export function useInstallProgress(inShell, subscribeInstallProgress, onProgress) {
  useEffect(() => {
    if (!inShell) return undefined;
    let end = null;
    let gone = false;
    subscribeInstallProgress(onProgress).then((stop) => {
      if (gone) stop();
      else end = stop;
    }, ignore);
    return () => {
      gone = true;
      end?.();
    };
  }, [inShell, subscribeInstallProgress, onProgress]);
}

const has = (capabilities, name) => capabilities.includes(name);

export function useInstallRoot(capabilities, { invoke, setInstallRoot }) {
  useEffect(() => {
    if (!has(capabilities, 'set_install_root')) return undefined;
    let gone = false;
    invoke('get_install_root').then((root) => {
      if (!gone && typeof root === 'string') setInstallRoot(root);
    }, ignore);
    return () => {
      gone = true;
    };
  }, [capabilities, invoke, setInstallRoot]);
}

export function useInstallDetails(capabilities, installs, { invoke, setInstallDetails }) {
  useEffect(() => {
    if (!has(capabilities, 'install_details')) return undefined;
    let gone = false;
    for (const productId of Object.keys(installs)) {
      invoke('install_details', { productId }).then((details) => {
        if (!gone && isMap(details)) setInstallDetails((current) => ({ ...current, [productId]: details }));
      }, ignore);
    }
    return () => {
      gone = true;
    };
  }, [capabilities, installs, invoke, setInstallDetails]);
}

// targets: [{ id, notesUrl }] of the products whose notes are wanted now (the shown game, and the
// games of the home screen while it shows). An answer, even an empty list, stays for the rest of
// the run, so each product is asked once; an answer that arrives after the targets changed is
// dropped, and a later run asks again.
export function usePatchNotes(inShell, targets, patchNotes, { invoke, setPatchNotes }) {
  const known = useRef(patchNotes);
  known.current = patchNotes;
  const wanted = targets.filter((target) => target.notesUrl);
  const key = wanted.map((target) => `${target.id}\n${target.notesUrl}`).join('\n');
  useEffect(() => {
    if (!inShell) return undefined;
    let gone = false;
    for (const { id, notesUrl } of wanted) {
      if (Object.hasOwn(known.current, id)) continue;
      invoke('patch_notes', { notesUrl, limit: 3 }).then((notes) => {
        if (gone || !Array.isArray(notes)) return;
        setPatchNotes((current) => (Object.hasOwn(current, id) ? current : { ...current, [id]: notes }));
      }, ignore);
    }
    return () => {
      gone = true;
    };
    // The key stands for the wanted products and their addresses.
  }, [inShell, key, invoke, setPatchNotes]);
}

// 7 seconds after each new text; the same text set again changes no state and keeps its timer.
export function useToastTimer(toast, setToast) {
  useEffect(() => {
    if (toast == null) return undefined;
    const timer = setTimeout(() => setToast(null), 7_000);
    return () => clearTimeout(timer);
  }, [toast, setToast]);
}
