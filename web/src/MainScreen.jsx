// What the main element holds: the first that applies of the loading line, the sign-in screen,
// the home screen, the game page of the selected row, the library, the store, the Downloads
// screen and the account screen; each wired to the page state and operations it uses.
//
// Props:
//   view, selectedRow, loaded, showSignIn
//   derived     the values derived from the page state: deriveAccess's (free access, ownership)
//               and deriveRows's (rowState, rows, libraryRows)
//   catalog, homeFeed, freeAccess, capabilities   page-state fields of the store, home and
//               self-update areas
//   account, builds, installed, downloads   what the areas' hooks give: their state and operations
//   onSelect(productId), onBack(), onOpenGame(productId), onSetView(view)   view selection
//   onOpenUrl(address, message), onBuy(product), onPrimaryAction(row)
import { AccountScreen } from './account/AccountScreen.jsx';
import { SignInScreen } from './account/SignInScreen.jsx';
import { DownloadsScreen } from './downloads/DownloadsScreen.jsx';
import { isDesktopShell } from './bridge/calls.js';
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
  derived,
  catalog,
  homeFeed,
  freeAccess,
  capabilities,
  account,
  builds,
  installed,
  downloads,
  onSelect,
  onBack,
  onOpenGame,
  onSetView,
  onOpenUrl,
  onBuy,
  onPrimaryAction,
}) {
  const { session, entitlements } = account;
  const { effectiveEntitlements } = derived;
  const openUrl = (address) => onOpenUrl(address);
  if (!loaded) return <p className="loading">Loading your library...</p>;
  if (showSignIn) {
    const freeGames = derived.libraryRows.filter((row) => row.product.entitlementIds.length === 0);
    return <SignInScreen freeGames={freeGames} onSignIn={account.startSignIn} onContinueAsGuest={account.continueAsGuest} />;
  }
  if (view === 'home') {
    const props = homeScreenProps({
      state: {
        ...derived,
        session,
        entitlements,
        purchasesUnknown: account.purchasesUnknown,
        catalog,
        homeFeed,
        freeAccess,
        capabilities,
        installs: installed.installs,
        installDetails: installed.installDetails,
        patchNotes: builds.patchNotes,
        notesFailed: builds.notesFailed,
        manifestChecked: builds.manifestChecked,
        manifestFailed: builds.manifestFailed,
      },
      libraryRows: derived.libraryRows,
      rows: derived.rows,
      products: derived.visible,
      operations: {
        installs: installed.installs,
        runPrimaryAction: onPrimaryAction,
        openUrl: onOpenUrl,
        launchGame: installed.launchGame,
        playInBrowser: installed.playInBrowser,
        select: onSelect,
        setView: onSetView,
        refreshPurchases: account.refreshPurchases,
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
        patchNotes={builds.patchNotes}
        installDetails={installed.installDetails}
        capabilities={capabilities}
        queue={downloads.queue}
        debDownloads={downloads.debDownloads}
        buildOptions={buildOptions(selectedRow, derived.rowState, isDesktopShell)}
        canReinstall={canReinstall(selectedRow, derived.rowState)}
        checking={selectedRow.desktop != null && builds.checkingIds.includes(selectedRow.desktop.id)}
        purchasesUnknown={account.purchasesUnknown}
        onBack={onBack}
        onPrimaryAction={onPrimaryAction}
        onPlayInBrowser={installed.playInBrowser}
        onDownloadDeb={downloads.downloadDeb}
        onBuy={onBuy}
        onOpenUrl={onOpenUrl}
        onOpenFolder={installed.openFolder}
        onCheckForBuilds={builds.checkForBuilds}
        onInstall={downloads.startInstall}
        onUninstall={installed.uninstall}
        onRefreshPurchases={account.refreshPurchases}
      />
    );
  }
  if (view === 'library') {
    return (
      <LibraryScreen
        rows={derived.libraryRows}
        signedIn={session != null}
        purchasesUnknown={account.purchasesUnknown}
        onOpenGame={onSelect}
        onPrimaryAction={onPrimaryAction}
        onSignIn={account.leaveGuestMode}
        onRefreshPurchases={account.refreshPurchases}
      />
    );
  }
  if (view === 'store') {
    return (
      <StoreScreen
        catalog={catalog?.catalog ?? null}
        live={catalog?.live ?? false}
        entitlements={effectiveEntitlements}
        freeIds={derived.freeIds}
        freeText={derived.freeText}
        freeWeek={derived.freeWeek}
        products={derived.visible.filter((product) => !product.companionOf)}
        signedIn={session != null}
        purchasesUnknown={account.purchasesUnknown}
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
        onOpenFolder={installed.openFolder}
        onSetInstallRoot={downloads.setInstallRoot}
      />
    );
  }
  return (
    <AccountScreen
      session={session}
      entitlements={effectiveEntitlements}
      purchasesUnknown={account.purchasesUnknown}
      catalog={catalog?.catalog ?? null}
      onSignIn={account.startSignIn}
      onSignOut={account.signOut}
      onRefresh={account.refreshPurchases}
      onOpenUrl={openUrl}
    />
  );
}
