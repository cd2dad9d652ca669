// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { LibraryScreen } from './LibraryScreen.jsx';
import { chipCounts, shownRows } from './filter.js';
import { HERO_ART } from '../assets/index.js';
import { productById } from '../products/table.js';
import { appimage, installed, owning, pageOf, release } from '../../test/page-state.js';

afterEach(cleanup);

const PLAYED = new Date(2026, 10, 12, 15, 0).getTime();

// Signed in with Rarod Aruruz installed, running and one update behind; free access opens the
// account-gated games, whose lookups found no build.
const ROWS = pageOf({
  session: { username: 'ada', provider: 'qhr' },
  entitlements: owning('qhr-client'),
  freeAccess: { on: true, endsAt: null },
  installs: { qhr: installed('2.10.4') },
  releases: { qhr: release('2.11.0', { 'linux-x64': appimage() }) },
  releaseChecked: { 'boardroom-gambit': true, 'tower-field': true },
  playtimes: { qhr: { milliseconds: 61 * 60_000, lastPlayedAt: PLAYED, running: true } },
}).libraryRows;

describe('filter and search', () => {
  test('chip counts ignore the search', () => {
    expect(chipCounts(ROWS)).toEqual({ all: 5, installed: 1, updates: 1, browser: 3 });
  });

  // Long Reign's desktop app 1.3.0 and Boardroom Gambit 1.9.0 installed; the manifest's and the
  // account lookups' answers as each case says.
  const LONG_REIGN = { 'vadu-zodid-desktop': release('1.4.0', { 'linux-x64': appimage() }) };
  const BOARDROOM = { 'boardroom-gambit': release('1.9.0', { 'linux-x64': appimage() }) };
  test.each([
    { name: 'every installed game checked', releases: { ...LONG_REIGN, ...BOARDROOM }, updates: 1 },
    { name: 'the manifest failed', releases: BOARDROOM, manifestChecked: false, manifestFailed: true, updates: null },
    { name: 'the manifest not answered yet', releases: BOARDROOM, manifestChecked: false, updates: null },
    { name: 'a failed account lookup', releases: LONG_REIGN, releaseFailed: { 'boardroom-gambit': { full: true } }, updates: null },
    { name: 'an account lookup not answered yet', releases: LONG_REIGN, updates: null },
    { name: 'an account lookup that found no build', releases: LONG_REIGN, releaseChecked: { 'boardroom-gambit': true }, updates: 1 },
    { name: 'the manifest failed, with nothing installed', releases: {}, installs: {}, manifestChecked: false, manifestFailed: true, updates: 0 },
  ])('the Updates chip with $name counts $updates', ({ name, updates, ...changes }) => {
    const { libraryRows } = pageOf({
      session: { username: 'ada', provider: 'qhr' },
      entitlements: owning('boardroom-gambit'),
      installs: { 'vadu-zodid-desktop': installed('1.3.0'), 'boardroom-gambit': installed('1.9.0') },
      ...changes,
    });
    expect(chipCounts(libraryRows).updates).toBe(updates);
  });

  test.each(['linux', 'macos', 'windows', 'browser'])('with nothing installed on %s, the Installed chip counts none', (platform) => {
    const { libraryRows } = pageOf({ platform, entitlements: owning('qhr-client', 'boardroom-gambit', 'tower-field') });
    expect(chipCounts(libraryRows).installed).toBe(0);
  });

  test.each([
    { filter: 'all', search: '', shown: ['qhr', 'ballotwright', 'boardroom-gambit', 'tower-field', 'vadu-zodid'] },
    { filter: 'installed', search: '', shown: ['qhr'] },
    { filter: 'updates', search: '', shown: ['qhr'] },
    { filter: 'browser', search: '', shown: ['qhr', 'ballotwright', 'vadu-zodid'] },
    { filter: 'all', search: '  POLITICS ', shown: ['qhr'] },
    { filter: 'all', search: 'swing', shown: ['ballotwright'] },
    { filter: 'browser', search: 'tower', shown: [] },
  ])('$filter with "$search"', ({ filter, search, shown }) => {
    expect(shownRows(ROWS, filter, search).map((r) => r.product.id)).toEqual(shown);
  });
});

function renderLibrary(props = {}) {
  const handlers = { onOpenGame: vi.fn(), onPrimaryAction: vi.fn(), onSignIn: vi.fn(), onRefreshPurchases: vi.fn() };
  render(<LibraryScreen rows={ROWS} signedIn {...handlers} {...props} />);
  return handlers;
}

describe('LibraryScreen', () => {
  test('shows the heading, the chips with their counts and one card per row', () => {
    renderLibrary();
    expect(screen.getByRole('heading', { name: 'Library' })).toBeTruthy();
    expect(screen.getByText('5 games, 1 installed')).toBeTruthy();
    const chips = ['All 5', 'Installed 1', 'Updates 1', 'Browser 3'].map((name) => screen.getByRole('button', { name }));
    expect(chips.map((chip) => chip.getAttribute('aria-pressed'))).toEqual(['true', 'false', 'false', 'false']);
    expect(chips[0].className).toBe('chip on');
    expect(screen.getAllByRole('article')).toHaveLength(5);
    expect(screen.getByRole('searchbox', { name: 'Search your games' }).getAttribute('placeholder')).toBe('Search your games');
  });

  test('a card shows its state, detail, figures and actions', () => {
    const handlers = renderLibrary();
    const [rarod, swing, , tower] = screen.getAllByRole('article');
    expect(within(rarod).getByText('Now playing').className).toBe('state warn');
    expect(within(rarod).getByText('Installed 2.10.4, new 2.11.0')).toBeTruthy();
    expect(within(rarod).getByText('1 hr 1 min')).toBeTruthy();
    expect(within(rarod).getByText('Nov 12')).toBeTruthy();
    expect(rarod.querySelector('img').getAttribute('src')).toBe(HERO_ART.qhr);
    expect(within(swing).getByText('Play in browser')).toBeTruthy();
    expect(within(swing).getByText('Elections, free base game')).toBeTruthy();
    expect(within(swing).queryByText('Playtime')).toBeNull();
    expect(within(tower).getByText('Free for now')).toBeTruthy();
    expect(tower.querySelector('img').getAttribute('src')).toBe(productById('tower-field').art);
    expect(within(tower).getByRole('button', { name: 'No Full build available' }).disabled).toBe(true);

    fireEvent.click(within(rarod).getByRole('button', { name: 'Update' }));
    expect(handlers.onPrimaryAction).toHaveBeenCalledWith(ROWS[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Details for Swing District' }));
    fireEvent.click(within(tower).getByRole('button', { name: 'Tower Field' }));
    expect(handlers.onOpenGame.mock.calls).toEqual([['ballotwright'], ['tower-field']]);
  });

  test('an Updates chip whose count is not known says so, rather than a number', () => {
    const { libraryRows } = pageOf({ installs: { 'vadu-zodid-desktop': installed('1.3.0') }, manifestChecked: false, manifestFailed: true });
    renderLibrary({ rows: libraryRows });
    const chip = screen.getByRole('button', { name: 'Updates ?' });
    expect(chip.title).toBe('Some installed games have not been checked for updates.');
    expect(screen.getByRole('button', { name: 'Installed 1' }).title).toBe('');
  });

  test('chips and search narrow the cards; no match says so', () => {
    renderLibrary();
    fireEvent.click(screen.getByRole('button', { name: 'Browser 3' }));
    expect(screen.getAllByRole('article')).toHaveLength(3);
    expect(screen.getByRole('button', { name: 'Browser 3' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'tower' } });
    expect(screen.queryByRole('article')).toBeNull();
    expect(screen.getByText('No games match.').className).toBe('empty');
    expect(screen.getByRole('button', { name: 'Browser 3' })).toBeTruthy();
  });

  test.each(['linux', 'macos'])('with nothing installed on %s, the library counts nothing installed', (platform) => {
    renderLibrary({ rows: pageOf({ platform }).libraryRows, signedIn: false });
    expect(screen.getByText('3 games, 0 installed')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Installed 0' }));
    expect(screen.queryByRole('article')).toBeNull();
  });

  test('an empty library points to the store', () => {
    renderLibrary({ rows: [] });
    expect(screen.getByText('Nothing in your library yet. Open the Store to find a game.')).toBeTruthy();
  });

  test('signed out, a note offers the sign-in', () => {
    const handlers = renderLibrary({ signedIn: false });
    const note = screen.getByText(/You are not signed in, so only free games show here\./);
    expect(note.textContent).toBe('You are not signed in, so only free games show here. Sign in to load your purchases.');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in to load your purchases' }));
    expect(handlers.onSignIn).toHaveBeenCalled();
  });

  test('signed in, there is no note', () => {
    renderLibrary();
    expect(screen.queryByText(/You are not signed in/)).toBeNull();
    expect(screen.queryByText(/could not be checked/)).toBeNull();
  });

  // Signed in, and the platform did not say what the player owns: Boardroom Gambit, Tower Field
  // and Long Reign's desktop app are installed.
  test('while the purchases are unknown, every installed game is listed and playable, and the screen says why others may be missing', () => {
    const { libraryRows } = pageOf({
      session: { username: 'mara', provider: 'discord' },
      purchasesUnknown: true,
      installs: { 'boardroom-gambit': installed('1.9.0'), 'tower-field': installed('1.2.0'), 'vadu-zodid-desktop': installed('1.4.0') },
    });
    const handlers = renderLibrary({ rows: libraryRows, purchasesUnknown: true });
    expect(screen.getByText('5 games, 3 installed')).toBeTruthy();
    for (const title of ['Boardroom Gambit', 'Tower Field', 'Long Reign']) {
      const card = screen.getByRole('button', { name: `Details for ${title}` }).closest('article');
      fireEvent.click(within(card).getByRole('button', { name: 'Play' }));
    }
    expect(handlers.onPrimaryAction.mock.calls.map(([row]) => row.product.id)).toEqual(['boardroom-gambit', 'tower-field', 'vadu-zodid']);
    expect(document.body.textContent).not.toMatch(/not owned/i);
    expect(screen.getByText(/Your purchases could not be checked yet\. Games you own that are not installed may be missing here/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
    expect(handlers.onRefreshPurchases).toHaveBeenCalled();
  });
});
