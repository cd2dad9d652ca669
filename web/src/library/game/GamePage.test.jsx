// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { fallbackCatalog } from '../../products/catalog.js';
import { newQueueEntry } from '../../state/queue-entries.js';
import { productById } from '../../products/table.js';
import { EURO_CATALOG, appimage, deb, installed, owning, pageOf, release } from '../../../test/page-state.js';
import { buildOptions, canReinstall } from './build-options.js';
import { GamePage } from './GamePage.jsx';

const shell = vi.hoisted(() => ({ inside: true }));
vi.mock('../../bridge/calls.js', () => ({
  get isDesktopShell() {
    return shell.inside;
  },
  // The activity panel's requests never answer here; its own tests cover them.
  invokeCommand: () => new Promise(() => {}),
}));

beforeEach(() => {
  shell.inside = true;
});
afterEach(cleanup);

const QHR = productById('qhr');
const PLAYED = new Date(2026, 10, 12, 15, 0).getTime();

// Rarod Aruruz owned and installed at 2.10.4, with 2.11.0 (84 MB) published.
const OWNED_AND_BEHIND = {
  entitlements: owning('qhr-client'),
  installs: { qhr: installed('2.10.4') },
  releases: { qhr: release('2.11.0', { 'linux-x64': appimage(88080384) }) },
  installDetails: { qhr: { lastPlayedAt: PLAYED } },
};
// The same game installed from its preview channel, with a full build beside it.
const ON_PREVIEW = {
  ...OWNED_AND_BEHIND,
  installs: { qhr: installed('2.12.0-preview.3') },
  previews: { qhr: release('2.12.0-preview.3', { 'linux-x64': appimage() }) },
};

// Renders the game page of `id` as App does, from the page state OWNED_AND_BEHIND changed by
// `page`; `props` replaces any prop.
function renderPage({ id = 'qhr', page = {}, ...props } = {}) {
  const { state, rows, rowState, effectiveEntitlements } = pageOf({ ...OWNED_AND_BEHIND, ...page });
  const row = rows.find((candidate) => candidate.product.id === id);
  const handlers = {
    onBack: vi.fn(),
    onPrimaryAction: vi.fn(),
    onPlayInBrowser: vi.fn(),
    onDownloadDeb: vi.fn(),
    onBuy: vi.fn(),
    onOpenUrl: vi.fn(),
    onOpenFolder: vi.fn(),
    onCheckForBuilds: vi.fn(),
    onInstall: vi.fn(),
    onUninstall: vi.fn(),
    onRefreshPurchases: vi.fn(),
  };
  render(
    <GamePage
      row={row}
      session={state.session}
      effectiveEntitlements={effectiveEntitlements}
      catalog={state.catalog}
      patchNotes={{}}
      installDetails={state.installDetails}
      capabilities={new Set()}
      queue={state.queue}
      buildOptions={buildOptions(row, rowState, shell.inside)}
      canReinstall={canReinstall(row, rowState)}
      purchasesUnknown={state.purchasesUnknown}
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

const panel = (name) => screen.getByRole('region', { name });
const facts = (region) => {
  const terms = [...region.querySelectorAll('dt')].map((term) => term.textContent);
  const values = [...region.querySelectorAll('dd')].map((value) => value.textContent);
  return Object.fromEntries(terms.map((term, index) => [term, values[index]]));
};

describe('GamePage head', () => {
  test('crumbs lead back to the library', () => {
    const handlers = renderPage();
    const crumbs = screen.getByRole('navigation', { name: 'Breadcrumb' });
    expect(crumbs.textContent).toBe('Library / Rarod Aruruz');
    fireEvent.click(within(crumbs).getByRole('button', { name: 'Library' }));
    expect(handlers.onBack).toHaveBeenCalled();
  });

  test('shows the game and its actions', () => {
    // Free access opens the game for a signed-in player; a Debian package is published beside it.
    const handlers = renderPage({
      page: {
        session: { username: 'ada', provider: 'qhr' },
        entitlements: {},
        freeAccess: { on: true, endsAt: null },
        releases: { qhr: release('2.11.0', { 'linux-x64': appimage(), 'linux-deb': deb() }) },
      },
    });
    expect(screen.getByRole('heading', { level: 1, name: 'Rarod Aruruz' })).toBeTruthy();
    expect(screen.getByText('Multiplayer politics')).toBeTruthy();
    expect(screen.getByText('Free for now').className).toBe('owned');
    fireEvent.click(screen.getByRole('button', { name: 'Update' }));
    expect(handlers.onPrimaryAction).toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Download .deb' }));
    expect(handlers.onDownloadDeb).toHaveBeenCalledWith(QHR);
    fireEvent.click(screen.getByRole('button', { name: 'Play in browser' }));
    expect(handlers.onPlayInBrowser).toHaveBeenCalledWith(QHR);
  });

  test.each(['queued', 'running'])('while its install is %s, "Download .deb" waits and says why', (status) => {
    const entry = { ...newQueueEntry('qhr', 'Rarod Aruruz', 'update', '2.11.0'), status };
    const handlers = renderPage({ page: { releases: { qhr: release('2.11.0', { 'linux-x64': appimage(), 'linux-deb': deb() }) }, queue: [entry] } });
    const button = screen.getByRole('button', { name: 'Download .deb' });
    expect([button.disabled, button.title]).toEqual([true, 'Wait until the download of this game in the queue has finished']);
    fireEvent.click(button);
    expect(handlers.onDownloadDeb).not.toHaveBeenCalled();
  });

  test('while its .deb download runs, "Download .deb" says so and waits', () => {
    const handlers = renderPage({ page: { releases: { qhr: release('2.11.0', { 'linux-x64': appimage(), 'linux-deb': deb() }) } }, debDownloads: ['qhr'] });
    const button = screen.getByRole('button', { name: 'Download .deb' });
    expect([button.disabled, button.title]).toEqual([true, 'The .deb download of this game is under way']);
    fireEvent.click(button);
    expect(handlers.onDownloadDeb).not.toHaveBeenCalled();
  });

  test('while the launch runs the primary button reads "Opening..." and waits', () => {
    renderPage({ page: { installs: { qhr: installed('2.11.0') }, busyIds: ['qhr'] } });
    expect(screen.getByRole('button', { name: 'Opening...' }).disabled).toBe(true);
  });

  test('a browser game whose action is web offers no second browser button', () => {
    renderPage({ id: 'ballotwright' });
    expect(screen.getAllByRole('button', { name: /Play/ }).map((button) => button.textContent)).toEqual(['Play']);
  });
});

describe('GamePage columns', () => {
  test('patch notes: the first three with a body, with date and summary', () => {
    const note = (version, body) => ({ version, publishedAt: '2026-11-12T05:07:02Z', body });
    renderPage({
      patchNotes: { qhr: [note('2.11.0', '- Fixed the map'), note('2.10.9', '   '), note('2.10.4', 'Faster saves'), note('2.10.3', 'A'), note('2.10.2', 'B')] },
    });
    const table = screen.getByRole('heading', { name: 'Patch notes' }).nextElementSibling;
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows.map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent))).toEqual([
      ['2.11.0', expect.stringMatching(/^Nov 12/), 'Fixed the map'],
      ['2.10.4', expect.stringMatching(/^Nov 12/), 'Faster saves'],
      ['2.10.3', expect.stringMatching(/^Nov 12/), 'A'],
    ]);
  });

  test('no notes with a body: no patch notes heading', () => {
    renderPage({ patchNotes: { qhr: [{ version: '1', publishedAt: null, body: ' ' }] } });
    expect(screen.queryByRole('heading', { name: 'Patch notes' })).toBeNull();
  });

  test('add-ons and editions of Rarod Aruruz: the edition to buy and the tiers that include it', () => {
    const handlers = renderPage({ page: { entitlements: {}, installs: {} } });
    const table = screen.getByRole('heading', { name: 'Add-ons and editions' }).nextElementSibling;
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows.map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent))).toEqual([
      ['Rarod Aruruz: Single-player', 'Not owned', 'Buy $14.99'],
      [`Backer+${fallbackCatalog.subscriptions[1].description}`, '$9.99 / month', 'Details'],
      [`Vanguard${fallbackCatalog.subscriptions[2].description}`, '$20.00 / month', 'Details'],
    ]);
    fireEvent.click(within(rows[0]).getByRole('button', { name: 'Buy $14.99' }));
    expect(handlers.onBuy).toHaveBeenCalledWith(QHR);
    fireEvent.click(within(rows[1]).getByRole('button', { name: 'Details' }));
    expect(handlers.onOpenUrl).toHaveBeenCalledWith('https://rozavudi.com/account');
  });

  test('add-ons of Swing District: almanac, packs and every tier granting the almanac', () => {
    renderPage({ id: 'ballotwright', page: { entitlements: owning('almanac') } });
    const table = screen.getByRole('heading', { name: 'Add-ons and editions' }).nextElementSibling;
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows.map((row) => [...row.querySelectorAll('td')].slice(1).map((cell) => cell.textContent))).toEqual([
      ['Owned', ''],
      ['$0.99 each', 'Choose'],
      ['$3.00 / month', 'Details'],
      ['$9.99 / month', 'Details'],
      ['$20.00 / month', 'Details'],
    ]);
  });

  test.each(['qhr', 'ballotwright'])('with a catalogue in another currency, every price of %s reads in it', (id) => {
    renderPage({ id, page: { entitlements: {}, installs: {}, catalog: { catalog: EURO_CATALOG, live: true } } });
    const table = screen.getByRole('heading', { name: 'Add-ons and editions' }).nextElementSibling;
    expect(table.textContent).toMatch(/€/);
    expect(document.body.textContent).not.toContain('$');
  });

  // Signed in, and the platform did not say what the player owns.
  test.each([
    { name: 'installed', installs: { qhr: installed('2.10.4') }, primary: 'Update' },
    { name: 'not installed', installs: {}, primary: 'Play in browser' },
  ])('while the purchases are unknown, a game $name neither claims nor sells, and offers to ask again', ({ installs, primary }) => {
    const handlers = renderPage({ page: { session: { username: 'mara', provider: 'discord' }, entitlements: {}, purchasesUnknown: true, installs } });
    expect(screen.getAllByRole('button', { name: primary })[0].className).toBe('btn p');
    const table = screen.getByRole('heading', { name: 'Add-ons and editions' }).nextElementSibling;
    expect([...within(table).getAllByRole('row')[1].querySelectorAll('td')].map((cell) => cell.textContent)).toEqual(['Rarod Aruruz: Single-player', 'Not checked', '']);
    expect(document.body.textContent).not.toMatch(/not owned|Buy/i);
    expect(screen.getByText(/Until they are, this page cannot tell whether you own Rarod Aruruz\./)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
    expect(handlers.onRefreshPurchases).toHaveBeenCalled();
  });

  // The name, status and action of the almanac's row and the country packs' row.
  const addonRows = () => {
    const table = screen.getByRole('heading', { name: 'Add-ons and editions' }).nextElementSibling;
    return within(table)
      .getAllByRole('row')
      .slice(1, 3)
      .map((row) => [row.querySelector('strong').textContent, ...[...row.querySelectorAll('td')].slice(1).map((cell) => cell.textContent)]);
  };

  // Swing District is free and sells add-ons: the player may own the almanac and some packs.
  test('while the purchases are unknown, a free game\u2019s add-ons read "Not checked", are not sold, and the page offers to ask again', () => {
    const handlers = renderPage({ id: 'ballotwright', page: { session: { username: 'mara', provider: 'discord' }, entitlements: {}, purchasesUnknown: true, installs: {} } });
    expect(addonRows()).toEqual([
      ['Full Almanac', 'Not checked', ''],
      ['Country packs', 'Not checked', ''],
    ]);
    expect(screen.queryByRole('button', { name: /^(Buy|Choose)/ })).toBeNull();
    expect(screen.getByText(/^Your purchases could not be checked yet\. Until they are, this page cannot tell which add-ons of Swing District you own\.$/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
    expect(handlers.onRefreshPurchases).toHaveBeenCalled();
  });

  test.each([
    { name: 'answered', entitlements: owning('almanac', 'pack-canada'), almanac: ['Full Almanac', 'Owned', ''], packs: ['Country packs', '$0.99 each', 'Choose'] },
    { name: 'answered with nothing', entitlements: {}, almanac: ['Full Almanac', '$3.99', 'Buy'], packs: ['Country packs', '$0.99 each', 'Choose'] },
  ])('purchases $name: the add-ons say what the player owns and sell the rest, with no note', ({ entitlements, almanac, packs }) => {
    renderPage({ id: 'ballotwright', page: { session: { username: 'mara', provider: 'discord' }, installs: {}, entitlements } });
    expect(addonRows()).toEqual([almanac, packs]);
    expect(screen.queryByText(/could not be checked/)).toBeNull();
  });

  test('an account-gated game that is not installed waits for its purchases to be checked', () => {
    renderPage({ id: 'tower-field', page: { session: { username: 'mara', provider: 'discord' }, entitlements: {}, purchasesUnknown: true, installs: {} } });
    const primary = screen.getByRole('button', { name: 'Ownership not checked' });
    expect(primary.disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Refresh purchases' })).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/Unavailable|not owned|Buy/i);
  });

  test('owned edition reads "Owned" without a button', () => {
    renderPage();
    const table = screen.getByRole('heading', { name: 'Add-ons and editions' }).nextElementSibling;
    const first = within(table).getAllByRole('row')[1];
    expect(within(first).getByText('Owned').className).toBe('owned');
    expect(within(first).queryByRole('button')).toBeNull();
  });
});

describe('GamePage side panels', () => {
  test('the installed panel: figures, folder, reinstall and uninstall without capabilities', () => {
    renderPage();
    const installed = panel('Installed');
    expect(facts(installed)).toEqual({ Version: '2.10.4', Latest: '2.11.0', 'Size on disk': '84 MB', Location: 'Managed by the launcher', 'Last played': 'Nov 12' });
    expect(installed.querySelector('.update').textContent).toBe('2.11.0');
    const open = within(installed).getByRole('button', { name: 'Open folder' });
    expect([open.disabled, open.title]).toEqual([true, 'Not available in this version of the launcher']);
    const uninstall = within(installed).getByRole('button', { name: 'Uninstall' });
    expect([uninstall.disabled, uninstall.title]).toEqual([true, 'Not available in this version of the launcher']);
    expect(within(installed).getByRole('button', { name: 'Reinstall' }).disabled).toBe(false);
    expect(screen.getByText(/Reinstall downloads the published installer again/)).toBeTruthy();
  });

  test('with the capabilities: open the folder, reinstall, and uninstall after a confirmation', () => {
    const handlers = renderPage({
      capabilities: new Set(['open_install_folder', 'uninstall_product']),
      page: { installDetails: { qhr: { location: '/games/products/qhr', lastPlayedAt: PLAYED } } },
    });
    const installed = panel('Installed');
    expect(facts(installed).Location).toBe('/games/products/qhr');
    fireEvent.click(within(installed).getByRole('button', { name: 'Open folder' }));
    expect(handlers.onOpenFolder).toHaveBeenCalledWith('qhr');
    fireEvent.click(within(installed).getByRole('button', { name: 'Reinstall' }));
    expect(handlers.onInstall.mock.calls).toEqual([[QHR]]);
    fireEvent.click(within(installed).getByRole('button', { name: 'Uninstall' }));
    expect(handlers.onUninstall).not.toHaveBeenCalled();
    fireEvent.click(within(installed).getByRole('button', { name: 'Confirm uninstall' }));
    expect(handlers.onUninstall).toHaveBeenCalledWith(QHR);
    expect(within(installed).getByRole('button', { name: 'Uninstall' })).toBeTruthy();
  });

  test('capabilities as a list work the same', () => {
    renderPage({ capabilities: ['open_install_folder'] });
    expect(within(panel('Installed')).getByRole('button', { name: 'Open folder' }).disabled).toBe(false);
  });

  test('no verified installer: Reinstall is disabled with its reason and the note is gone', () => {
    renderPage({ page: { releases: { qhr: release('2.11.0', { 'linux-x64': { ...appimage(), sha256: '' } }) } } });
    const reinstall = within(panel('Installed')).getByRole('button', { name: 'Reinstall' });
    expect([reinstall.disabled, reinstall.title]).toEqual([true, 'No verified installer is published for this system']);
    expect(screen.queryByText(/Reinstall downloads the published installer again/)).toBeNull();
  });

  test('an update under way disables Reinstall and Check for builds', () => {
    const entry = { ...newQueueEntry('qhr', 'Rarod Aruruz', 'update', '2.11.0'), status: 'running', downloaded: 40, total: 100 };
    renderPage({ page: { queue: [entry] } });
    expect(within(panel('Installed')).getByRole('button', { name: 'Reinstall' }).disabled).toBe(true);
    expect(within(panel('Where you can play')).getByRole('button', { name: 'Check for builds' }).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Installing 40%' }).disabled).toBe(true);
  });

  test('build options replace Reinstall and its note', () => {
    const handlers = renderPage({ page: ON_PREVIEW });
    const builds = panel('Desktop builds');
    expect(within(builds).getByText('Installed')).toBeTruthy();
    fireEvent.click(within(builds).getByRole('button', { name: 'Switch Full 2.11.0' }));
    fireEvent.click(within(builds).getByRole('button', { name: 'Reinstall Preview 2.12.0-preview.3' }));
    expect(handlers.onInstall.mock.calls).toEqual([
      [QHR, 'full'],
      [QHR, 'preview'],
    ]);
    fireEvent.click(within(builds).getByRole('button', { name: 'Check for builds' }));
    expect(handlers.onCheckForBuilds.mock.calls).toEqual([[QHR]]);
    expect(screen.getByText('Installing a different build replaces the app. Your saves stay on this device.')).toBeTruthy();
    expect(within(panel('Installed')).queryByRole('button', { name: 'Reinstall' })).toBeNull();
    expect(within(panel('Where you can play')).queryByRole('button', { name: 'Check for builds' })).toBeNull();
    expect(screen.queryByText(/Reinstall downloads the published installer again/)).toBeNull();
  });

  test.each([
    { name: 'without build options', page: OWNED_AND_BEHIND, panelName: 'Where you can play' },
    { name: 'with build options', page: ON_PREVIEW, panelName: 'Desktop builds' },
  ])('a check under way reads "Checking..." and waits, $name', ({ page, panelName }) => {
    renderPage({ page, checking: true });
    expect(within(panel(panelName)).getByRole('button', { name: 'Checking...' }).disabled).toBe(true);
    expect(screen.queryByRole('button', { name: 'Check for builds' })).toBeNull();
  });

  test('build buttons wait while the game launches', () => {
    renderPage({ page: { ...ON_PREVIEW, busyIds: ['qhr'] } });
    expect(within(panel('Desktop builds')).getByRole('button', { name: 'Switch Full 2.11.0' }).disabled).toBe(true);
  });

  test('where you can play lists the systems and the browser', () => {
    renderPage();
    expect(facts(panel('Where you can play'))).toEqual({ Desktop: 'Windows, macOS, Linux, Android', Browser: 'Free, always current' });
  });

  test('a browser-only game shows no installed panel and no check for builds', () => {
    // Long Reign's desktop app has no Android build.
    renderPage({ id: 'vadu-zodid', page: { platform: 'android' } });
    expect(screen.queryByRole('region', { name: 'Installed' })).toBeNull();
    expect(facts(panel('Where you can play'))).toEqual({ Browser: 'Free, always current' });
    expect(screen.queryByRole('button', { name: 'Check for builds' })).toBeNull();
    expect(screen.queryByRole('heading', { name: 'Add-ons and editions' })).toBeNull();
  });

  test('outside the shell there is no check for builds', () => {
    shell.inside = false;
    renderPage();
    expect(screen.queryByRole('button', { name: 'Check for builds' })).toBeNull();
  });
});
