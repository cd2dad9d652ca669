// The library area of the page state: the builds on offer (`releases` and `previews`, with the
// account lookups' `releaseChecked` and `releaseFailed`, the release manifest's `manifestChecked`
// and `manifestFailed`, and `buildCheck`), what is installed (`installs`, `installDetails`),
// `playtimes`, `patchNotes` (with `notesFailed`), the launches under way (`busyIds`) and just
// answered (`launchedIds`), and the players' checks for builds (`checkingIds`); with the
// game operations of the library and the game page.
import { useCallback, useRef, useState } from 'react';
import { invokeCommand } from '../lib/native.js';
import { visibleProducts } from '../products/ownership.js';
import { releaseFor } from '../products/releases.js';
import { productById } from '../products/table.js';
import { DEMO_INSTALLS, DEMO_PATCH_NOTES, DEMO_RELEASES } from '../state/demo.js';
import { checkForBuilds, launchGame, openInstallFolder, playInBrowser, uninstallProduct } from './game-actions.js';
import {
  useAccountReleases,
  useDesktopAppDetection,
  useInstallDetails,
  useInstalledProducts,
  usePatchNotes,
  usePlaytimePoll,
  useReleaseManifest,
} from './build-loads.js';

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

// username: the signed-in player's, or null; entitlements: the player's own; capabilities: the
// launcher's; view and selectedId: App's, for the patch notes that the screen shown wants.
export function useLibrary({ inShell, isDemo, platform, username, entitlements, capabilities, view, selectedId, showToast }) {
  const [releases, setReleases] = useState(() => (isDemo ? DEMO_RELEASES : {}));
  const [previews, setPreviews] = useState({});
  const [buildCheck, setBuildCheck] = useState(0);
  const [releaseChecked, setReleaseChecked] = useState({});
  // Product id to the channels whose account-release lookup failed with no answer since.
  const [releaseFailed, setReleaseFailed] = useState({});
  const [installs, setInstalls] = useState(() => (isDemo ? DEMO_INSTALLS : {}));
  const [installDetails, setInstallDetails] = useState({});
  const [patchNotes, setPatchNotes] = useState(() => (isDemo ? DEMO_PATCH_NOTES : {}));
  const [playtimes, setPlaytimes] = useState({});
  // Product ids whose launch is under way.
  const [busyIds, setBusyIds] = useState([]);
  // Launches that answered after the newest play-time request went out, each { productId }: their
  // games run, but the poll cannot have said so yet. The next answer of the poll takes over.
  const [launches, setLaunches] = useState([]);
  const answeredLaunches = useRef(launches);
  answeredLaunches.current = launches;
  const pollTakesOver = useCallback((seen) => {
    if (seen.length > 0) setLaunches((current) => current.filter((launch) => !seen.includes(launch)));
  }, []);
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
      if (failure != null) showToast(failure);
    },
    [showToast],
  );

  const commands = {
    invoke: invokeCommand,
    setReleases,
    setPreviews,
    setReleaseChecked,
    setReleaseFailed,
    setManifestChecked,
    setManifestFailed,
    setInstalls,
    setInstallDetails,
    setPatchNotes,
    setNotesFailed,
    showToast,
    checks: { ids: () => checking.current, end: endCheck },
  };
  usePlaytimePoll(inShell, invokeCommand, setPlaytimes, { answered: () => answeredLaunches.current, seen: pollTakesOver });
  useReleaseManifest(inShell, buildCheck, manifestRetries, commands);
  useInstalledProducts(inShell, commands);
  useAccountReleases(inShell, username, visibleProducts(entitlements), { buildCheck, retries: releaseRetries }, commands);
  useDesktopAppDetection(inShell, platform, commands);
  useInstallDetails(capabilities, installs, commands);
  const noteTargets = [
    ...notesTarget(selectedId, { releases, previews, installs }),
    ...(view === 'home' ? homeNoteTargets(releases) : []),
  ];
  usePatchNotes(inShell, noteTargets, patchNotes, notesRetries, commands);

  // Stable, for the feed schedule: called at every feed load, it asks again for the lookups, the
  // manifest and the patch notes that failed.
  const lookupsFailed = useRef(false);
  lookupsFailed.current = Object.keys(releaseFailed).length > 0;
  const manifestAndNotesFailed = useRef({});
  manifestAndNotesFailed.current = { manifest: manifestFailed, notes: Object.keys(notesFailed).length > 0 };
  const retryFailedLookups = useCallback(() => {
    if (lookupsFailed.current) setReleaseRetries((count) => count + 1);
    if (manifestAndNotesFailed.current.manifest) setManifestRetries((count) => count + 1);
    if (manifestAndNotesFailed.current.notes) setNotesRetries((count) => count + 1);
  }, []);

  const game = { invokeCommand, busyIds, setBusyIds, setLaunches, setInstalls, setBuildCheck, setCheckingIds, showToast, platform };
  return {
    releases,
    previews,
    buildCheck,
    releaseChecked,
    releaseFailed,
    manifestChecked,
    manifestFailed,
    installs,
    installDetails,
    patchNotes,
    notesFailed,
    playtimes,
    busyIds,
    launchedIds: launches.map((launch) => launch.productId),
    checkingIds,
    // For the download queue: a finished install is recorded here.
    setInstalls,
    launchGame: (product) => launchGame(product, game),
    playInBrowser: (product) => playInBrowser(product, game),
    uninstall: (product) => uninstallProduct(product, game),
    openFolder: (productId) => openInstallFolder(productId, game),
    checkForBuilds: (product) => checkForBuilds(product, game),
    retryFailedLookups,
  };
}
