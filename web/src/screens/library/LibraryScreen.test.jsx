// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { LibraryScreen } from './LibraryScreen.jsx';
import { chipCounts, shownRows } from './filter.js';
import { HERO_ART } from '../../assets/index.js';


afterEach(cleanup);

const row = (id, title, changes = {}) => ({
  product: { id, art: `${id}.jpg` },
  desktop: { id },
  title,
  blurb: `${title} blurb`,
  state: { kind: 'not-installed', label: 'Not installed', detail: null, tone: 'muted' },
  action: { kind: 'install', label: 'Install' },
  actionDisabled: false,
  installedVersion: null,
  updateAvailable: false,
  hasWeb: false,
  freeText: null,
  playtime: undefined,
  lastPlayed: '-',
  ...changes,
});

const ROWS = [
  row('qhr', 'Rarod Aruruz', {
    blurb: 'Multiplayer politics',
    hasWeb: true,
    installedVersion: '2.10.4',
    updateAvailable: true,
    state: { kind: 'update', label: 'Update available', detail: 'Installed 2.10.4, new 2.11.0', tone: 'warn' },
    action: { kind: 'update', label: 'Update' },
    playtime: { milliseconds: 61 * 60_000, lastPlayedAt: 1, running: true },
    lastPlayed: 'Nov 12',
  }),
  row('ballotwright', 'Swing District', { blurb: 'Elections, free base game', desktop: null, hasWeb: true, state: { kind: 'web', label: 'Play in browser', detail: null, tone: 'plain' }, action: { kind: 'web', label: 'Play' } }),
  row('tower-field', 'Tower Field', { blurb: 'City builder with two ways to grow', action: { kind: 'none', label: 'No Full build available' }, actionDisabled: true, freeText: 'Free for now' }),
];

describe('filter and search', () => {
  test('chip counts ignore the search', () => {
    expect(chipCounts(ROWS)).toEqual({ all: 3, installed: 1, updates: 1, browser: 2 });
  });

  test.each([
    { filter: 'all', search: '', shown: ['qhr', 'ballotwright', 'tower-field'] },
    { filter: 'installed', search: '', shown: ['qhr'] },
    { filter: 'updates', search: '', shown: ['qhr'] },
    { filter: 'browser', search: '', shown: ['qhr', 'ballotwright'] },
    { filter: 'all', search: '  POLITICS ', shown: ['qhr'] },
    { filter: 'all', search: 'swing', shown: ['ballotwright'] },
    { filter: 'browser', search: 'tower', shown: [] },
  ])('$filter with "$search"', ({ filter, search, shown }) => {
    expect(shownRows(ROWS, filter, search).map((r) => r.product.id)).toEqual(shown);
  });
});

function renderLibrary(props = {}) {
  const actions = { select: vi.fn(), runPrimaryAction: vi.fn(), signIn: vi.fn() };
  render(<LibraryScreen rows={ROWS} signedIn actions={actions} {...props} />);
  return actions;
}

describe('LibraryScreen', () => {
  test('shows the heading, the chips with their counts and one card per row', () => {
    renderLibrary();
    expect(screen.getByRole('heading', { name: 'Library' })).toBeTruthy();
    expect(screen.getByText('3 games, 1 installed')).toBeTruthy();
    const chips = ['All 3', 'Installed 1', 'Updates 1', 'Browser 2'].map((name) => screen.getByRole('button', { name }));
    expect(chips.map((chip) => chip.getAttribute('aria-pressed'))).toEqual(['true', 'false', 'false', 'false']);
    expect(chips[0].className).toBe('chip on');
    expect(screen.getAllByRole('article')).toHaveLength(3);
    expect(screen.getByRole('searchbox', { name: 'Search your games' }).getAttribute('placeholder')).toBe('Search your games');
  });

  test('a card shows its state, detail, figures and actions', () => {
    const actions = renderLibrary();
    const [rarod, swing, tower] = screen.getAllByRole('article');
    expect(within(rarod).getByText('Now playing').className).toBe('state warn');
    expect(within(rarod).getByText('Installed 2.10.4, new 2.11.0')).toBeTruthy();
    expect(within(rarod).getByText('1 hr 1 min')).toBeTruthy();
    expect(within(rarod).getByText('Nov 12')).toBeTruthy();
    expect(rarod.querySelector('img').getAttribute('src')).toBe(HERO_ART.qhr);
    expect(within(swing).getByText('Play in browser')).toBeTruthy();
    expect(within(swing).getByText('Elections, free base game')).toBeTruthy();
    expect(within(swing).queryByText('Playtime')).toBeNull();
    expect(within(tower).getByText('Free for now')).toBeTruthy();
    expect(tower.querySelector('img').getAttribute('src')).toBe('tower-field.jpg');
    expect(within(tower).getByRole('button', { name: 'No Full build available' }).disabled).toBe(true);

    fireEvent.click(within(rarod).getByRole('button', { name: 'Update' }));
    expect(actions.runPrimaryAction).toHaveBeenCalledWith(ROWS[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Details for Swing District' }));
    fireEvent.click(within(tower).getByRole('button', { name: 'Tower Field' }));
    expect(actions.select.mock.calls).toEqual([['ballotwright'], ['tower-field']]);
  });

  test('chips and search narrow the cards; no match says so', () => {
    renderLibrary();
    fireEvent.click(screen.getByRole('button', { name: 'Browser 2' }));
    expect(screen.getAllByRole('article')).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Browser 2' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'tower' } });
    expect(screen.queryByRole('article')).toBeNull();
    expect(screen.getByText('No games match.').className).toBe('empty');
    expect(screen.getByRole('button', { name: 'Browser 2' })).toBeTruthy();
  });

  test('an empty library points to the store', () => {
    renderLibrary({ rows: [] });
    expect(screen.getByText('Nothing in your library yet. Open the Store to find a game.')).toBeTruthy();
  });

  test('signed out, a note offers the sign-in', () => {
    const actions = renderLibrary({ signedIn: false });
    const note = screen.getByText(/You are not signed in, so only free games show here\./);
    expect(note.textContent).toBe('You are not signed in, so only free games show here. Sign in to load your purchases.');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in to load your purchases' }));
    expect(actions.signIn).toHaveBeenCalled();
  });

  test('signed in, there is no note', () => {
    renderLibrary();
    expect(screen.queryByText(/You are not signed in/)).toBeNull();
  });
});
