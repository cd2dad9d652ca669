// The builds area of the page state: the builds on offer (`releases` and `previews`, with the
// account lookups' `releaseChecked` and `releaseFailed`, the release manifest's `manifestChecked`
// and `manifestFailed`, and `buildCheck`), what changed in them (`patchNotes`, with
// `notesFailed`), and the players' checks for builds (`checkingIds`); with "Check for builds" and
// the retry of the loads that failed.
import { useCallback, useMemo, useRef, useState } from 'react';
import { invokeCommand } from '../bridge/calls.js';
import { visibleProducts } from '../products/ownership.js';
import { releaseFor } from '../products/releases.js';
import { productById } from '../products/table.js';
import { DEMO_PATCH_NOTES, DEMO_RELEASES } from '../state/demo.js';
import { checkFailureText } from './build-checks.js';
import { useAccountReleases, usePatchNotes, useReleaseManifest } from './build-loads.js';
import { checkForBuilds } from './game-actions.js';

// The notes product of a selected game: the desktop product of a browser game, else the game.
function notesTarget(selectedId, state) {
  const selected = productById(selectedId);
  if (!selected) return [];
  const product = (selected.companion && productById(selected.companion)) || selected;
  return [{ id: product.id, notesUrl: releaseFor(product, undefined, state)?.notesUrl ?? null }];
}

function homeNoteTargets(releases) {
  return Object.entries(releases).map(([id, release]) => ({ id, notesUrl: release?.notesUrl ?? null }));
}

// username: the signed-in player's, or null; entitlements: the player's own; installs: the
// installs area's, for the channel whose notes a game shows; view and selectedId: App's, for the
// patch notes that the screen shown wants.
export function useBuilds({ inShell, isDemo, username, entitlements, installs, view, selectedId, showToast }) {
  const [releases, setReleases] = useState(() => (isDemo ? DEMO_RELEASES : {}));
  const [previews, setPreviews] = useState({});
  const [buildCheck, setBuildCheck] = useState(0);
  const [releaseChecked, setReleaseChecked] = useState({});
  // Product id to the channels whose account-release lookup failed with no answer since.
  const [releaseFailed, setReleaseFailed] = useState({});
  const [patchNotes, setPatchNotes] = useState(() => (isDemo ? DEMO_PATCH_NOTES : {}));
  // Changes when the lookups that failed are to be asked again.
  const [releaseRetries, setReleaseRetries] = useState(0);
  // Whether the release manifest has answered in this session (the demo's releases stand for an
  // answer), and whether its latest load failed with no answer since.
  const [manifestChecked, setManifestChecked] = useState(isDemo);
  const [manifestFailed, setManifestFailed] = useState(false);
  const [manifestRetries, setManifestRetries] = useState(0);
  // Product id to true while its patch-notes request failed with no answer since.
  const [notesFailed, setNotesFailed] = useState({});
  const [notesRetries, setNotesRetries] = useState(0);
  // Product ids whose "Check for builds" is under way: until that game's own lookups are back.
  const [checkingIds, setCheckingIds] = useState([]);
  const checking = useRef(checkingIds);
  checking.current = checkingIds;
  const endCheck = useCallback(
    (productId, failure) => {
      setCheckingIds((current) => current.filter((id) => id !== productId));
      if (failure != null) showToast(checkFailureText(productId, failure));
    },
    [showToast],
  );
  // The loads read the checks under way when they start and end them when they are back.
  const checks = useMemo(() => ({ ids: () => checking.current, end: endCheck }), [endCheck]);

  const commands = {
    invoke: invokeCommand,
    setReleases,
    setPreviews,
    setReleaseChecked,
    setReleaseFailed,
    setManifestChecked,
    setManifestFailed,
    setPatchNotes,
    setNotesFailed,
    checks,
  };
  useReleaseManifest(inShell, buildCheck, manifestRetries, commands);
  useAccountReleases(inShell, username, visibleProducts(entitlements), { buildCheck, retries: releaseRetries }, commands);
  const noteTargets = [
    ...notesTarget(selectedId, { releases, previews, installs }),
    ...(view === 'home' ? homeNoteTargets(releases) : []),
  ];
  usePatchNotes(inShell, noteTargets, patchNotes, notesRetries, commands);

  // Stable, for the feed schedule, which calls it with every feed load and on the player's
  // returns between them: asks again for the lookups, the manifest and the patch notes that
  // failed, and says whether there were any.
  const lookupsFailed = useRef(false);
  lookupsFailed.current = Object.keys(releaseFailed).length > 0;
  const manifestAndNotesFailed = useRef({});
  manifestAndNotesFailed.current = { manifest: manifestFailed, notes: Object.keys(notesFailed).length > 0 };
  const retryFailedLookups = useCallback(() => {
    if (lookupsFailed.current) setReleaseRetries((count) => count + 1);
    if (manifestAndNotesFailed.current.manifest) setManifestRetries((count) => count + 1);
    if (manifestAndNotesFailed.current.notes) setNotesRetries((count) => count + 1);
    const { manifest, notes } = manifestAndNotesFailed.current;
    return lookupsFailed.current || manifest || notes;
  }, []);

  return {
    releases,
    previews,
    buildCheck,
    releaseChecked,
    releaseFailed,
    manifestChecked,
    manifestFailed,
    patchNotes,
    notesFailed,
    checkingIds,
    checkForBuilds: (product) => checkForBuilds(product, { setBuildCheck, setCheckingIds, showToast }),
    retryFailedLookups,
  };
}
