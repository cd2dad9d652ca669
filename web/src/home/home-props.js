// Builds the home screen's props from the page state, the rows and App's operations.

import { runFeedAction, playerState } from './feed-show.js';
import { manifestAnswer } from '../products/releases.js';
import { accountSummary, continueList, noNotesText, whatChanged } from './sections.js';

// A "Jump back in" tile starts the installed desktop build, else plays the game in the browser.
export function playContinueTile(row, { launchGame, playInBrowser }) {
  if (row.desktop && row.installedVersion != null) launchGame(row.desktop);
  else if (row.hasWeb) playInBrowser(row.product);
}

// products: the visible products. A companion's notes read under the title of its game, whose
// page they open.
function noteTitles(products) {
  const titles = {};
  const openIds = {};
  for (const product of products) {
    const game = product.companionOf ? products.find((other) => other.id === product.companionOf) : null;
    titles[product.id] = game?.title ?? product.title;
    openIds[product.id] = game?.id ?? product.id;
  }
  return { titles, openIds };
}

// state: { homeFeed, freeAccess, installs, installDetails, patchNotes, notesFailed,
// manifestChecked, manifestFailed, session, catalog, entitlements (the player's own),
// purchasesUnknown, freeText (of activeFreeAccess) }; libraryRows and rows are the library and
// product rows; products the visible products; operations App's { runPrimaryAction, openUrl,
// launchGame, playInBrowser, select, setView, refreshPurchases }.
export function homeScreenProps({ state, libraryRows, rows, products, operations }) {
  const { titles, openIds } = noteTitles(products);
  const recent = whatChanged(state.patchNotes, titles, 5).map((entry) => ({ ...entry, openId: openIds[entry.id] ?? entry.id }));
  const openGame = (productId) => {
    const product = products.find((candidate) => candidate.id === productId);
    operations.setView('library');
    operations.select(product?.companionOf ?? productId);
  };
  return {
    feed: state.homeFeed,
    freeAccess: state.freeAccess,
    player: playerState(rows.filter((row) => libraryRows.includes(row) || row.ownershipUnknown)),
    onSlideAction: (button) => runFeedAction(button, { rows, runPrimaryAction: operations.runPrimaryAction, openUrl: (address) => operations.openUrl(address) }),
    continueList: continueList(libraryRows, state.installs, state.installDetails),
    recent,
    noNotes: noNotesText(manifestAnswer(state), Object.keys(state.notesFailed ?? {}).length > 0),
    account: state.session
      ? accountSummary(state.session.username, state.catalog?.catalog ?? null, state.entitlements, state.freeText, state.purchasesUnknown === true)
      : null,
    onRefreshPurchases: operations.refreshPurchases,
    libraryCount: libraryRows.length,
    onPlay: (row) => playContinueTile(row, operations),
    onUpdate: (row) => operations.runPrimaryAction(row),
    onOpenGame: openGame,
    onLibrary: () => operations.setView('library'),
    onAccount: () => {
      operations.setView('account');
      operations.select(null);
    },
  };
}
