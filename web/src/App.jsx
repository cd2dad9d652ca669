// The page's root: it keeps the view and the toast, takes the rest of the page state with its
// operations from one hook per area, and renders the frame around the screen that `view` and
// `selectedId` name (MainScreen). Everything derived from the state (free access, rows, the
// selected row) is computed afresh on every render.
import { useCallback, useRef, useState } from 'react';
import { useAccount } from './account/use-account.js';
import { activeDownloads } from './state/queue-entries.js';
import { useDownloads } from './downloads/use-downloads.js';
import { Sidebar } from './frame/Sidebar.jsx';
import { StatusBar } from './frame/StatusBar.jsx';
import { useScreenScroll } from './frame/screen-scroll.js';
import { Toast } from './frame/Toast.jsx';
import { UpdateBar } from './self-update/UpdateBar.jsx';
import { useToast } from './frame/use-toast.js';
import { usePressWatch } from './frame/use-press-watch.js';
import { useSelfUpdate } from './self-update/use-self-update.js';
import { isDesktopShell, openUrl as openInBrowser } from './bridge/calls.js';
import { useCatalog } from './store/use-catalog.js';
import { useHomeFeed } from './home/use-home-feed.js';
import { MainScreen } from './MainScreen.jsx';
import { openStorePage, runPrimaryAction } from './products/primary-action.js';
import { useBuilds } from './library/use-builds.js';
import { useInstalls } from './library/use-installs.js';
import { deriveAccess, deriveRows, showSignInFor } from './state/derived.js';
import { detectPlatform } from './state/platform.js';

const inShell = isDesktopShell;

export function App() {
  const [platform] = useState(() => detectPlatform());
  const [view, setView] = useState('home');
  const [selectedId, setSelectedId] = useState(null);
  const [toast, showToast] = useToast();
  // Every press of the page lands where the player aimed it (frame/use-press-watch.js).
  usePressWatch();

  // The areas of the page state, each with its loads and operations.
  const account = useAccount({ setView, setSelectedId, showToast });
  const { session, entitlements } = account;
  const isDemo = account.provider.mode === 'demo' && !inShell;
  const selfUpdate = useSelfUpdate(inShell, showToast);
  const { capabilities } = selfUpdate;
  const username = session?.username ?? null;
  const installed = useInstalls({ inShell, isDemo, platform, capabilities, showToast });
  const { installs } = installed;
  const builds = useBuilds({ inShell, isDemo, username, entitlements, installs, view, selectedId, showToast });
  const { catalog, retryIfFailed: retryCatalog } = useCatalog();
  const { retryFailedLookups } = builds;
  const { retryIfFailed: retryPurchases } = account;
  // Loads that failed are asked again with every feed load and on the player's returns between
  // them, further apart while the platform keeps failing (see home/feed-schedule.js). Says
  // whether any was.
  const retryFailedLoads = useCallback(() => {
    const asked = [retryPurchases(), retryCatalog(), retryFailedLookups()];
    return asked.includes(true);
  }, [retryPurchases, retryCatalog, retryFailedLookups]);
  const { homeFeed, freeAccess } = useHomeFeed(retryFailedLoads);
  const access = deriveAccess({ session, entitlements, freeAccess }, Date.now());
  const { releases, previews } = builds;
  const downloads = useDownloads({
    inShell,
    isDemo,
    capabilities,
    releaseState: { platform, releases, previews, installs, effectiveEntitlements: access.effectiveEntitlements },
    setInstalls: installed.setInstalls,
    showToast,
  });
  const { queue } = downloads;

  // Derived state.
  const { purchasesUnknown } = account;
  const { rowState, rows, libraryRows } = deriveRows(
    { ...builds, ...installed, session, entitlements, purchasesUnknown, platform, queue, catalog },
    access,
  );
  const selectedRow = rows.find((row) => row.product.id === selectedId) ?? null;
  const showSignIn = showSignInFor(account.loaded, session, account.guest);
  const screenKey = !account.loaded ? 'loading' : showSignIn ? 'sign-in' : selectedRow && view === 'library' ? `game/${selectedId}` : view;
  const scroll = useScreenScroll(screenKey);
  // Where the library was when a game page opened from it, for the page's way back.
  const libraryScroll = useRef(null);

  // View selection.
  const openView = (next) => {
    setView(next);
    setSelectedId(null);
  };
  const select = (id) => {
    libraryScroll.current = screenKey === 'library' && id != null ? scroll.position() : null;
    setSelectedId(id);
  };
  const back = () => {
    scroll.openNextAt(libraryScroll.current);
    setSelectedId(null);
  };
  const openGame = (productId) => {
    setView('library');
    select(productId);
  };
  const onAccountButton = () => {
    if (account.signedInAs) {
      openView('account');
    } else {
      account.leaveGuestMode();
      setView('library');
    }
  };

  // Operations that reach across the areas.
  const openUrl = (address, message) => openInBrowser(address, message, showToast);
  const buy = (product) => openStorePage(product, openUrl);
  const runPrimary = (row) =>
    runPrimaryAction(row, {
      installs,
      startInstall: downloads.startInstall,
      launchGame: installed.launchGame,
      playInBrowser: installed.playInBrowser,
      openStorePage: buy,
    });

  const flush = account.loaded && !showSignIn && view === 'home';
  return (
    <div className="app">
      <Sidebar
        view={view}
        signedInAs={account.signedInAs}
        loading={!account.loaded}
        activeCount={activeDownloads(queue).length}
        onTab={openView}
        onAccount={onAccountButton}
      />
      <div className="workspace">
        {selfUpdate.launcherUpdate && (
          <UpdateBar
            update={selfUpdate.launcherUpdate}
            updating={selfUpdate.updating}
            progress={selfUpdate.updateProgress}
            onInstall={selfUpdate.installUpdate}
            onLater={selfUpdate.dismissUpdate}
          />
        )}
        <main ref={scroll.ref} className={flush ? 'page flush' : 'page'}>
          <MainScreen
            view={view}
            selectedRow={selectedRow}
            loaded={account.loaded}
            showSignIn={showSignIn}
            derived={{ ...access, rowState, rows, libraryRows }}
            catalog={catalog}
            homeFeed={homeFeed}
            freeAccess={freeAccess}
            capabilities={capabilities}
            account={account}
            builds={builds}
            installed={installed}
            downloads={downloads}
            onSelect={select}
            onBack={back}
            onOpenGame={openGame}
            onSetView={setView}
            onOpenUrl={openUrl}
            onBuy={buy}
            onPrimaryAction={runPrimary}
          />
        </main>
      </div>
      {toast != null && <Toast text={toast} />}
      <StatusBar queue={queue} onDownloads={() => openView('downloads')} />
    </div>
  );
}
