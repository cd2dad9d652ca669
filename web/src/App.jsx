// The page's root: it holds the whole page state, runs the loads, polls and subscriptions, and
// renders the frame with the screen that `view` and `selectedId` name. Everything derived from
// the state (free access, rows, the selected row) is computed afresh on every render.
import { useCallback, useEffect, useRef, useState } from 'react';
import { AccountScreen } from './account/AccountScreen.jsx';
import { SignInScreen } from './account/SignInScreen.jsx';
import { continueAsGuest, refreshPurchases, signOutPlayer, startSignIn } from './account/sign-in.js';
import { DownloadsScreen } from './downloads/DownloadsScreen.jsx';
import { downloadDeb, enqueueInstall, runQueuedInstall, startInstall } from './downloads/install.js';
import { useProgressPerFrame } from './downloads/progress-frames.js';
import { activeDownloads, cancelEntry, clearFinished, nextDownload } from './downloads/queue.js';
import { Sidebar } from './frame/Sidebar.jsx';
import { StatusBar } from './frame/StatusBar.jsx';
import { useScreenScroll } from './frame/screen-scroll.js';
import { Toast } from './frame/Toast.jsx';
import { UpdateBar } from './frame/UpdateBar.jsx';
import { loadCatalog } from './lib/catalog.js';
import { useFeedSchedule } from './lib/feed-schedule.js';
import { freeAccessOff } from './lib/free-access.js';
import {
  checkLauncherUpdate,
  errorText,
  installLauncherUpdate,
  invokeCommand,
  isDesktopShell,
  openUrl as openInBrowser,
  subscribeInstallProgress,
  subscribeSignInCode,
} from './lib/native.js';
import { openStorePage, runPrimaryAction } from './products/actions.js';
import { releaseFor } from './products/releases.js';
import { productById } from './products/table.js';
import { buildOptions, canReinstall } from './screens/game/build-options.js';
import { GamePage } from './screens/game/GamePage.jsx';
import { checkForBuilds, launchGame, openInstallFolder, playInBrowser, uninstallProduct } from './screens/game/actions.js';
import { HomeScreen } from './screens/home/HomeScreen.jsx';
import { homeScreenProps } from './screens/home/home-props.js';
import { LibraryScreen } from './screens/library/LibraryScreen.jsx';
import { StoreScreen } from './screens/store/StoreScreen.jsx';
import { DEMO_INSTALLS, DEMO_PATCH_NOTES, DEMO_QUEUE, DEMO_RELEASES } from './state/demo.js';
import { derivePage, showSignInFor } from './state/derived.js';
import {
  useAccountReleases,
  useCatalogLoad,
  useDesktopAppDetection,
  useInstallDetails,
  useInstallProgress,
  useInstallRoot,
  useInstalledProducts,
  useLauncherChecks,
  usePatchNotes,
  usePlaytimePoll,
  useReleaseManifest,
  useStartupLoad,
  useToastTimer,
} from './state/loads.js';
import { detectPlatform } from './state/platform.js';
import { demoProvider, liveProvider } from './state/providers.js';
import { storedGuest } from './state/storage.js';

const inShell = isDesktopShell;

function createProvider() {
  return inShell ? liveProvider(invokeCommand, inShell) : demoProvider();
}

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

export function App() {
  const [provider] = useState(createProvider);
  const [platform] = useState(() => detectPlatform());
  const isDemo = provider.mode === 'demo' && !inShell;

  const [session, setSession] = useState(null);
  const [entitlements, setEntitlements] = useState({});
  const [loaded, setLoaded] = useState(false);
  const [view, setView] = useState('home');
  const [selectedId, setSelectedId] = useState(null);
  const [guest, setGuest] = useState(storedGuest);
  // Product ids whose launch is under way.
  const [busyIds, setBusyIds] = useState([]);
  const [toast, setToast] = useState(null);
  const [playtimes, setPlaytimes] = useState({});
  const [launcherUpdate, setLauncherUpdate] = useState(null);
  const [updateProgress, setUpdateProgress] = useState(null);
  const [updating, setUpdating] = useState(false);
  const [releases, setReleases] = useState(() => (isDemo ? DEMO_RELEASES : {}));
  const [previews, setPreviews] = useState({});
  const [buildCheck, setBuildCheck] = useState(0);
  const [releaseChecked, setReleaseChecked] = useState({});
  // Product id to the channels whose account-release lookup failed with no answer since.
  const [releaseFailed, setReleaseFailed] = useState({});
  const [installs, setInstalls] = useState(() => (isDemo ? DEMO_INSTALLS : {}));
  const [queue, setQueue] = useState(() => (isDemo ? DEMO_QUEUE.map((entry) => ({ ...entry })) : []));
  // Product ids whose .deb download is under way: it runs outside the queue, yet reports progress
  // under the same product id, so the game is not queued meanwhile.
  const [debDownloads, setDebDownloads] = useState([]);
  const [catalog, setCatalog] = useState(null);
  const [capabilities, setCapabilities] = useState([]);
  const [patchNotes, setPatchNotes] = useState(() => (isDemo ? DEMO_PATCH_NOTES : {}));
  const [installDetails, setInstallDetails] = useState({});
  const [installRoot, setInstallRoot] = useState(null);
  const [homeFeed, setHomeFeed] = useState(null);
  const [freeAccess, setFreeAccess] = useState(freeAccessOff);
  // Counters that ask again the loads that failed: the account releases and the catalogue.
  const [releaseRetries, setReleaseRetries] = useState(0);
  const [catalogRetries, setCatalogRetries] = useState(0);

  const showToast = useCallback((text) => setToast(text), []);
  // Where the library was when a game page opened from it, for the page's way back.
  const libraryScroll = useRef(null);
  // The sign-in attempt under way: a new one ends it, and so does App's removal.
  const signInAttempt = useRef(null);
  useEffect(() => () => signInAttempt.current?.close(), []);
  const entitlementLoads = useRef(0);

  // Derived state.
  const { freeText, freeWeek, freeIds, effectiveEntitlements, visible, rowState, rows, libraryRows } = derivePage(
    { session, entitlements, freeAccess, platform, releases, previews, installs, queue, installDetails, playtimes, catalog, releaseChecked, releaseFailed, busyIds },
    Date.now(),
  );
  const selectedRow = rows.find((row) => row.product.id === selectedId) ?? null;
  const showSignIn = showSignInFor(loaded, session, guest);
  const screenKey = !loaded ? 'loading' : showSignIn ? 'sign-in' : selectedRow && view === 'library' ? `game/${selectedId}` : view;
  const scroll = useScreenScroll(screenKey);
  const active = activeDownloads(queue);

  // Loads, polls and subscriptions.
  const commands = {
    invoke: invokeCommand,
    setReleases,
    setPreviews,
    setReleaseChecked,
    setReleaseFailed,
    setInstalls,
    setInstallRoot,
    setInstallDetails,
    setPatchNotes,
    showToast,
  };
  // Loads that failed are asked again with every feed load: on window focus and every ten minutes.
  const failedLoads = useRef({});
  failedLoads.current = { catalog: catalog?.live === false, releases: Object.keys(releaseFailed).length > 0 };
  const retryFailedLoads = useCallback(() => {
    if (failedLoads.current.catalog) setCatalogRetries((count) => count + 1);
    if (failedLoads.current.releases) setReleaseRetries((count) => count + 1);
  }, []);
  useStartupLoad(provider, { setSession, setEntitlements, setLoaded });
  usePlaytimePoll(inShell, invokeCommand, setPlaytimes);
  useCatalogLoad(loadCatalog, setCatalog, catalogRetries);
  useFeedSchedule(setHomeFeed, setFreeAccess, retryFailedLoads);
  useLauncherChecks(inShell, { invoke: invokeCommand, checkLauncherUpdate, setLauncherUpdate, setCapabilities });
  useReleaseManifest(inShell, buildCheck, commands);
  useInstalledProducts(inShell, commands);
  useAccountReleases(inShell, session?.username ?? null, visible, { buildCheck, retries: releaseRetries }, commands);
  useDesktopAppDetection(inShell, platform, commands);
  const onProgress = useProgressPerFrame(setQueue);
  useInstallProgress(inShell, subscribeInstallProgress, onProgress);
  useInstallRoot(capabilities, commands);
  useInstallDetails(capabilities, installs, commands);
  const noteTargets = [...notesTarget(selectedId, rowState), ...(view === 'home' ? homeNoteTargets(releases) : [])];
  usePatchNotes(inShell, noteTargets, patchNotes, commands);
  useToastTimer(toast, setToast);

  // Operations, read against the state of the render that runs them.
  const page = { ...rowState, inShell, invoke: invokeCommand, debDownloads, setQueue, setInstalls, setDebDownloads, showToast };
  const game = { invokeCommand, busyIds, setBusyIds, setInstalls, setBuildCheck, showToast, platform };
  const account = {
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
  const openUrl = (address, message) => openInBrowser(address, message, showToast);
  const select = (id) => {
    libraryScroll.current = screenKey === 'library' && id != null ? scroll.position() : null;
    setSelectedId(id);
  };
  const operations = {
    installs,
    startInstall: (product, channel) => startInstall(product, channel, page),
    launchGame: (product) => launchGame(product, game),
    playInBrowser: (product) => playInBrowser(product, game),
    openStorePage: (product) => openStorePage(product, openUrl),
  };
  const actions = {
    ...operations,
    runPrimaryAction: (row) => runPrimaryAction(row, operations),
    openUrl,
    downloadDeb: (product) => downloadDeb(product, page),
    select,
    back: () => {
      scroll.openNextAt(libraryScroll.current);
      setSelectedId(null);
    },
    setView: (next) => setView(next),
    signIn: () => setGuest(false),
    refreshPurchases: () => refreshPurchases(account),
    showToast,
    checkForBuilds: () => checkForBuilds(game),
    uninstall: (product) => uninstallProduct(product, game),
    openFolder: (productId) => openInstallFolder(productId, game),
  };

  // The queue starts its next entry whenever no entry runs and another comes first in line.
  const next = nextDownload(queue);
  const pageRef = useRef(page);
  pageRef.current = page;
  useEffect(() => {
    if (next != null) runQueuedInstall(next, pageRef.current);
  }, [next]);

  const openView = (next) => {
    setView(next);
    setSelectedId(null);
  };
  const onAccountButton = () => {
    if (session) {
      openView('account');
    } else {
      setGuest(false);
      setView('library');
    }
  };
  const openGame = (productId) => {
    setView('library');
    select(productId);
  };

  const installUpdate = async () => {
    setUpdating(true);
    setUpdateProgress(null);
    try {
      await installLauncherUpdate(setUpdateProgress);
    } catch (failure) {
      showToast(errorText(failure));
    } finally {
      setUpdating(false);
    }
  };

  let screen;
  if (!loaded) {
    screen = <p className="loading">Loading your library...</p>;
  } else if (showSignIn) {
    const freeGames = libraryRows.filter((row) => row.product.entitlementIds.length === 0);
    screen = (
      <SignInScreen
        freeGames={freeGames}
        actions={{ signIn: (id) => startSignIn(id, account), continueAsGuest: () => continueAsGuest(account) }}
      />
    );
  } else if (view === 'home') {
    const props = homeScreenProps({
      state: { homeFeed, freeAccess, installs, installDetails, patchNotes, session, catalog, entitlements, freeText },
      libraryRows,
      rows,
      products: visible,
      actions,
    });
    screen = <HomeScreen {...props} />;
  } else if (view === 'library' && selectedRow) {
    screen = (
      <GamePage
        key={selectedRow.product.id}
        row={selectedRow}
        session={session}
        effectiveEntitlements={effectiveEntitlements}
        catalog={catalog}
        patchNotes={patchNotes}
        installDetails={installDetails}
        capabilities={capabilities}
        queue={queue}
        debDownloads={debDownloads}
        buildOptions={buildOptions(selectedRow, rowState, inShell)}
        canReinstall={canReinstall(selectedRow, rowState)}
        actions={actions}
      />
    );
  } else if (view === 'library') {
    screen = <LibraryScreen rows={libraryRows} signedIn={session != null} actions={actions} />;
  } else if (view === 'store') {
    screen = (
      <StoreScreen
        catalog={catalog?.catalog ?? null}
        live={catalog?.live ?? false}
        entitlements={effectiveEntitlements}
        freeIds={freeIds}
        freeText={freeText}
        freeWeek={freeWeek}
        products={visible.filter((product) => !product.companionOf)}
        signedIn={session != null}
        onBuy={actions.openStorePage}
        onSignIn={() => setGuest(false)}
        onOpenUrl={(address) => openUrl(address)}
        onOpenGame={(product) => openGame(product.id)}
        onRefresh={actions.refreshPurchases}
      />
    );
  } else if (view === 'downloads') {
    screen = (
      <DownloadsScreen
        queue={queue}
        capabilities={capabilities}
        installRoot={installRoot}
        actions={{
          cancel: (id) => setQueue((current) => cancelEntry(current, id)),
          clearFinished: () => setQueue(clearFinished),
          retry: (entry) => {
            const product = productById(entry.id);
            if (product) enqueueInstall(product, entry.channel, page);
          },
          openFolder: actions.openFolder,
          setInstallRoot: async (path) => {
            const root = await invokeCommand('set_install_root', { path });
            setInstallRoot(root);
            return root;
          },
        }}
      />
    );
  } else {
    screen = (
      <AccountScreen
        session={session}
        entitlements={effectiveEntitlements}
        catalog={catalog?.catalog ?? null}
        actions={{
          signIn: (id) => startSignIn(id, account),
          signOut: () => signOutPlayer(account),
          refreshPurchases: actions.refreshPurchases,
          openUrl: (address) => openUrl(address),
        }}
      />
    );
  }

  const flush = loaded && !showSignIn && view === 'home';
  return (
    <div className="app">
      <Sidebar view={view} session={session} activeCount={active.length} onTab={openView} onAccount={onAccountButton} />
      <div className="workspace">
        {launcherUpdate && (
          <UpdateBar
            update={launcherUpdate}
            updating={updating}
            progress={updateProgress}
            onInstall={installUpdate}
            onLater={() => setLauncherUpdate(null)}
          />
        )}
        <main ref={scroll.ref} className={flush ? 'page flush' : 'page'}>
          {screen}
        </main>
      </div>
      {toast != null && <Toast text={toast} />}
      <StatusBar queue={queue} onDownloads={() => openView('downloads')} />
    </div>
  );
}

