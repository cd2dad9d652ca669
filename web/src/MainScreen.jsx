// What the main element holds: the first that applies of the loading line, the sign-in screen,
// the home screen, the game page of the selected row, the library, the store, the Downloads
// screen and the account screen; each wired to the page state and operations it uses.
//
// Props:
//   view, selectedRow, loaded, showSignIn
//   page        derivePage's values (free access, ownership, rows) with the page-state fields the
//               screens read: session, entitlements, catalog, homeFeed, freeAccess, capabilities
//   account, library, downloads   what the areas' hooks give: their state and operations
//   onSelect(productId), onBack(), onOpenGame(productId), onSetView(view)   view selection
//   onOpenUrl(address, message), onBuy(product), onPrimaryAction(row)
import { AccountScreen } from './account/AccountScreen.jsx';
import { SignInScreen } from './account/SignInScreen.jsx';
import { DownloadsScreen } from './downloads/DownloadsScreen.jsx';
import { isDesktopShell } from './lib/native.js';
import { buildOptions, canReinstall } from './library/game/build-options.js';
import { GamePage } from './library/game/GamePage.jsx';
import { HomeScreen } from './home/HomeScreen.jsx';
import { homeScreenProps } from './home/home-props.js';
import { LibraryScreen } from './library/LibraryScreen.jsx';
import { StoreScreen } from './store/StoreScreen.jsx';

export function MainScreen({
  view,
  selectedRow,
  loaded,
  showSignIn,
  page,
  account,
  library,
  downloads,
  onSelect,
  onBack,
  onOpenGame,
  onSetView,
  onOpenUrl,
  onBuy,
  onPrimaryAction,
}) {
  const { session, catalog, capabilities, effectiveEntitlements } = page;
  const openUrl = (address) => onOpenUrl(address);
  if (!loaded) return <p className="loading">Loading your library...</p>;
  if (showSignIn) {
    const freeGames = page.libraryRows.filter((row) => row.product.entitlementIds.length === 0);
    return <SignInScreen freeGames={freeGames} onSignIn={account.startSignIn} onContinueAsGuest={account.continueAsGuest} />;
  }
  if (view === 'home') {
    const props = homeScreenProps({
      state: {
        ...page,
        installs: library.installs,
        installDetails: library.installDetails,
        patchNotes: library.patchNotes,
        notesFailed: library.notesFailed,
        manifestChecked: library.manifestChecked,
        manifestFailed: library.manifestFailed,
      },
      libraryRows: page.libraryRows,
      rows: page.rows,
      products: page.visible,
      operations: {
        installs: library.installs,
        runPrimaryAction: onPrimaryAction,
        openUrl: onOpenUrl,
        launchGame: library.launchGame,
        playInBrowser: library.playInBrowser,
        select: onSelect,
        setView: onSetView,
      },
    });
    return <HomeScreen {...props} />;
  }
  if (view === 'library' && selectedRow) {
    return (
      <GamePage
        key={selectedRow.product.id}
        row={selectedRow}
        session={session}
        effectiveEntitlements={effectiveEntitlements}
        catalog={catalog}
        patchNotes={library.patchNotes}
        installDetails={library.installDetails}
        capabilities={capabilities}
        queue={downloads.queue}
        debDownloads={downloads.debDownloads}
        buildOptions={buildOptions(selectedRow, page.rowState, isDesktopShell)}
        canReinstall={canReinstall(selectedRow, page.rowState)}
        checking={selectedRow.desktop != null && library.checkingIds.includes(selectedRow.desktop.id)}
        onBack={onBack}
        onPrimaryAction={onPrimaryAction}
        onPlayInBrowser={library.playInBrowser}
        onDownloadDeb={downloads.downloadDeb}
        onBuy={onBuy}
        onOpenUrl={onOpenUrl}
        onOpenFolder={library.openFolder}
        onCheckForBuilds={library.checkForBuilds}
        onInstall={downloads.startInstall}
        onUninstall={library.uninstall}
      />
    );
  }
  if (view === 'library') {
    return (
      <LibraryScreen
        rows={page.libraryRows}
        signedIn={session != null}
        onOpenGame={onSelect}
        onPrimaryAction={onPrimaryAction}
        onSignIn={account.leaveGuestMode}
      />
    );
  }
  if (view === 'store') {
    return (
      <StoreScreen
        catalog={catalog?.catalog ?? null}
        live={catalog?.live ?? false}
        entitlements={effectiveEntitlements}
        freeIds={page.freeIds}
        freeText={page.freeText}
        freeWeek={page.freeWeek}
        products={page.visible.filter((product) => !product.companionOf)}
        signedIn={session != null}
        onBuy={onBuy}
        onSignIn={account.leaveGuestMode}
        onOpenUrl={openUrl}
        onOpenGame={(product) => onOpenGame(product.id)}
        onRefresh={account.refreshPurchases}
      />
    );
  }
  if (view === 'downloads') {
    return (
      <DownloadsScreen
        queue={downloads.queue}
        capabilities={capabilities}
        installRoot={downloads.installRoot}
        onCancel={downloads.cancel}
        onClearFinished={downloads.clearFinished}
        onRetry={downloads.retry}
        onOpenFolder={library.openFolder}
        onSetInstallRoot={downloads.setInstallRoot}
      />
    );
  }
  return (
    <AccountScreen
      session={session}
      entitlements={effectiveEntitlements}
      catalog={catalog?.catalog ?? null}
      onSignIn={account.startSignIn}
      onSignOut={account.signOut}
      onRefresh={account.refreshPurchases}
      onOpenUrl={openUrl}
    />
  );
}
