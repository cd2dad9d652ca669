// The builds area's loads: the release manifest, the account's releases of account-gated games
// and the patch notes. Each writes the area's state through the setters it is given.
import { useRef } from 'react';
import { isMap } from '../lib/is-map.js';
import { errorText } from '../bridge/calls.js';
import { productById } from '../products/table.js';
import { useLatestLoad } from '../loads/latest-load.js';
import { isAccountGated, lookupOutcomes } from './build-checks.js';
import { accountGatedProducts, mergeManifest, withEntry, withLookupOutcome, withoutIds } from './release-maps.js';

// A manifest that fails keeps what the page had and is marked failed until one answers;
// `retries` changes when a failed manifest is to be asked again. checks: the players' checks for
// builds (see useAccountReleases), the same object for the page's life; the manifest ends those
// of the games whose builds it gives.
export function useReleaseManifest(
  inShell,
  buildCheck,
  retries,
  { invoke, setReleases, setPreviews, setManifestChecked, setManifestFailed, checks },
) {
  useLatestLoad(
    (run) => {
      if (!inShell) return;
      const checked = checks.ids().filter((id) => !isAccountGated(id));
      const endChecks = (failure) => {
        for (const id of checked) checks.end(id, failure);
      };
      run.apply(
        invoke('get_release_manifest'),
        (manifest) => {
          if (isMap(manifest)) {
            setReleases((current) => mergeManifest(current, manifest.products));
            setPreviews((current) => mergeManifest(current, manifest.previews));
            setManifestChecked(true);
            setManifestFailed(false);
          }
          endChecks(null);
        },
        (failure) => {
          setManifestFailed(true);
          endChecks(errorText(failure));
        },
      );
    },
    [inShell, invoke, setReleases, setPreviews, setManifestChecked, setManifestFailed, checks],
    [buildCheck, retries],
  );
}

// visible: the visible products; their ids form the key that reruns the lookups. A lookup that
// fails keeps what the page had: only an answer replaces or removes a release, and only an answer
// of the full channel counts as checked. A failure is marked in `releaseFailed` until an answer
// comes; `retries` changes when failed lookups are to be asked again. checks: the players' checks
// for builds under way, `ids()` and `end(productId, failure)`; the run that asks for a checked
// game's builds ends its check once both of its lookups are back, with the failure of either.
export function useAccountReleases(
  inShell,
  username,
  visible,
  { buildCheck, retries },
  { invoke, setReleases, setPreviews, setReleaseChecked, setReleaseFailed, checks },
) {
  // The load reads the products through their ids, so that a new list of the same products (a
  // new entitlement map) asks nothing again.
  const key = accountGatedProducts(visible).map((product) => product.id).join(',');
  useLatestLoad(
    (run) => {
      if (!inShell) return;
      const products = key === '' ? [] : key.split(',').map(productById);
      const checked = checks.ids();
      const asked = username == null ? [] : products.map((product) => product.id);
      // Nothing is asked for these, so nothing can fail.
      for (const id of checked) if (isAccountGated(id) && !asked.includes(id)) checks.end(id, null);
      if (username == null) {
        const ids = products.map((product) => product.id);
        setReleaseChecked({});
        setReleaseFailed({});
        setReleases((current) => withoutIds(current, ids));
        setPreviews((current) => withoutIds(current, ids));
        return;
      }
      // Product id to the outcomes of its two lookups, for the games whose check is under way.
      const outcomes = new Map();
      for (const id of asked) if (checked.includes(id)) outcomes.set(id, lookupOutcomes(2, (failure) => checks.end(id, failure)));
      const lookup = (product, channel, apply) =>
        run.apply(
          invoke('account_release', { commercialId: product.entitlementIds[0], channel }),
          (release) => {
            apply(isMap(release) ? release : null);
            setReleaseFailed((current) => withLookupOutcome(current, product.id, channel, false));
            outcomes.get(product.id)?.answered();
          },
          (failure) => {
            setReleaseFailed((current) => withLookupOutcome(current, product.id, channel, true));
            outcomes.get(product.id)?.failed(errorText(failure));
          },
        );
      for (const product of products) {
        lookup(product, 'preview', (release) => setPreviews((current) => withEntry(current, product.id, release)));
        lookup(product, 'full', (release) => {
          setReleases((current) => withEntry(current, product.id, release));
          setReleaseChecked((current) => ({ ...current, [product.id]: true }));
        });
      }
    },
    [inShell, username, key, invoke, setReleases, setPreviews, setReleaseChecked, setReleaseFailed, checks],
    [buildCheck, retries],
  );
}

// targets: [{ id, notesUrl }] of the products whose notes are wanted now (the shown game, and the
// games of the home screen while it shows). An answer, even an empty list, stays for the rest of
// the run, so each product is asked once; an answer that arrives after the targets changed is
// dropped, and a later run asks again. A product whose request failed is marked in `notesFailed`
// until an answer comes; `retries` changes when those are to be asked again.
export function usePatchNotes(inShell, targets, patchNotes, retries, { invoke, setPatchNotes, setNotesFailed }) {
  const known = useRef(patchNotes);
  known.current = patchNotes;
  // The load reads the wanted products and addresses through this key, so that new targets
  // naming the same ones ask nothing again.
  const key = JSON.stringify(targets.filter((target) => target.notesUrl).map(({ id, notesUrl }) => [id, notesUrl]));
  useLatestLoad(
    (run) => {
      if (!inShell) return;
      for (const [id, notesUrl] of JSON.parse(key)) {
        if (Object.hasOwn(known.current, id)) continue;
        run.apply(
          invoke('patch_notes', { notesUrl, limit: 3 }),
          (notes) => {
            if (!Array.isArray(notes)) return;
            setPatchNotes((current) => (Object.hasOwn(current, id) ? current : { ...current, [id]: notes }));
            setNotesFailed((current) => withoutIds(current, [id]));
          },
          () => setNotesFailed((current) => (current[id] ? current : { ...current, [id]: true })),
        );
      }
    },
    [inShell, key, invoke, setPatchNotes, setNotesFailed],
    [retries],
  );
}
