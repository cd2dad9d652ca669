// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { fallbackFeed } from './feed.js';
import { HomeScreen } from './HomeScreen.jsx';
import { slidePicture } from './pictures.js';
import { HERO_ART } from '../assets/index.js';
import { playerState } from './feed-show.js';
import { continueList, noNotesText } from './sections.js';
import { appimage, installed, owning, pageOf, release } from '../../test/page-state.js';

vi.mock('../bridge/calls.js', () => ({ isDesktopShell: false, invokeCommand: vi.fn() }));

const IN_WINDOW = new Date('2026-11-20T12:00:00Z');
const OFF = { on: false, endsAt: null };

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
  vi.setSystemTime(IN_WINDOW);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function renderHome(props = {}) {
  const handlers = {
    onSlideAction: vi.fn(),
    onPlay: vi.fn(),
    onUpdate: vi.fn(),
    onOpenGame: vi.fn(),
    onLibrary: vi.fn(),
    onAccount: vi.fn(),
  };
  const view = render(
    <HomeScreen
      feed={fallbackFeed}
      freeAccess={OFF}
      player={{}}
      continueList={[]}
      recent={[]}
      noNotes={noNotesText('answered', false)}
      account={null}
      libraryCount={5}
      {...handlers}
      {...props}
    />,
  );
  return { ...handlers, ...view };
}

const slide = (id, changes = {}) => ({
  id,
  kind: 'release',
  game: 'qhr',
  headline: `Headline ${id}`,
  line: `Line ${id}.`,
  art: 'bundled',
  action: { type: 'news', target: `/news/${id}` },
  starts: '2026-01-01T00:00:00Z',
  ends: '2027-12-01T00:00:00Z',
  priority: 1,
  ...changes,
});

describe('the featured show', () => {
  test('without a feed only the lower sections show', () => {
    renderHome({ feed: null });
    expect(screen.queryByRole('region', { name: 'Featured stories' })).toBeNull();
    expect(screen.getByRole('heading', { name: 'Jump back in' })).toBeTruthy();
  });

  test('the fallback feed shows its first slide and an index of four stories', () => {
    const { onSlideAction } = renderHome();
    const show = screen.getByRole('region', { name: 'Featured stories' });
    const story = within(show).getByRole('article');
    expect(within(story).getByText('Boardroom Gambit / 2.0')).toBeTruthy();
    expect(within(story).getByRole('heading', { name: 'Stalwarts' })).toBeTruthy();
    expect(story.querySelector('img').getAttribute('src')).toBe(HERO_ART.bg);
    expect(story.querySelector('img').style.objectPosition).toBe('62% 50%');
    // Boardroom Gambit is not installable for this player: its fallback store link stands in.
    fireEvent.click(within(story).getByRole('button', { name: 'Get Boardroom Gambit' }));
    expect(onSlideAction).toHaveBeenCalledWith({ type: 'store', target: '/store/boardroom-gambit', label: 'Get Boardroom Gambit' });
    const index = within(show).getByRole('group', { name: 'Stories' });
    const tabs = within(index).getAllByRole('button');
    expect(tabs.map((tab) => tab.getAttribute('aria-label'))).toEqual([
      'Show: Stalwarts',
      'Show: 121 elections, 14 countries',
      'Show: Early access, free in your browser',
      'Show: State of the game, November 2026',
    ]);
    expect(tabs[0].getAttribute('aria-current')).toBe('true');
    expect(tabs[3].textContent).toBe('Studio newsState of the game, November 2026');
    expect(screen.getByText('Stalwarts', { selector: '[aria-live="polite"]' })).toBeTruthy();
  });

  test('arrow keys move through the slides with wrapping; Enter on the show runs the primary button', () => {
    const { onSlideAction } = renderHome();
    const show = screen.getByRole('region', { name: 'Featured stories' });
    fireEvent.keyDown(show, { key: 'ArrowLeft' });
    expect(within(show).getByRole('heading', { name: 'State of the game, November 2026' })).toBeTruthy();
    fireEvent.keyDown(show, { key: 'ArrowRight' });
    fireEvent.keyDown(show, { key: 'ArrowRight' });
    expect(within(show).getByRole('heading', { name: '121 elections in 14 countries' })).toBeTruthy();
    fireEvent.keyDown(show, { key: 'Enter' });
    expect(onSlideAction).toHaveBeenCalledWith({ type: 'store', target: '/store/revaz-avovuvod', label: 'Open store page' });
    fireEvent.keyDown(within(show).getByRole('button', { name: 'Open store page' }), { key: 'Enter' });
    expect(onSlideAction).toHaveBeenCalledTimes(1);
  });

  test('choosing a story in the index shows it', () => {
    renderHome();
    fireEvent.click(screen.getByRole('button', { name: 'Show: State of the game, November 2026' }));
    const story = screen.getByRole('article');
    expect(within(story).getByText('Rozavudi Games')).toBeTruthy();
    expect(story.querySelector('img').getAttribute('src')).toBe(HERO_ART.alpha);
    expect(within(story).getByRole('button', { name: 'Read the post' })).toBeTruthy();
  });

  test('a player who can play a game gets its play button', () => {
    renderHome({ player: playerState(pageOf().libraryRows) });
    fireEvent.click(screen.getByRole('button', { name: 'Show: 121 elections, 14 countries' }));
    expect(screen.getByRole('button', { name: 'Play free' })).toBeTruthy();
  });

  test('a picture that fails to load gives way to the game\u2019s hero picture', () => {
    const feed = { version: 1, slides: [slide('a', { art: 'https://assets.rozavudi.com/a.jpg', focus: { x: 10, y: 80 } })] };
    renderHome({ feed });
    const img = screen.getByRole('article').querySelector('img');
    expect(img.getAttribute('src')).toBe('https://assets.rozavudi.com/a.jpg');
    expect(img.getAttribute('srcset')).toBeNull(); // the platform's picture has no smaller copies
    expect(img.style.objectPosition).toBe('10% 80%');
    fireEvent.error(img);
    const hero = screen.getByRole('article').querySelector('img');
    expect(hero.getAttribute('src')).toBe(HERO_ART.qhr);
    expect(hero.getAttribute('srcset')).toBe(
      [640, 960, 1280, 1600, 1920].map((width) => `${HERO_ART.qhr}?w=${width} ${width}w`).concat(`${HERO_ART.qhr} 2400w`).join(', '),
    );
    expect(hero.getAttribute('sizes')).toBe('(min-width: 1467px) 60vw, 880px');
    expect(screen.queryByRole('group', { name: 'Stories' })).toBeNull();
  });

  test('outside the fallback window nothing of the show is drawn', () => {
    vi.setSystemTime(new Date('2027-06-01T00:00:00Z'));
    renderHome();
    expect(screen.queryByRole('region', { name: 'Featured stories' })).toBeNull();
  });

  test('with no slides but one event, only the events show', () => {
    const feed = {
      version: 1,
      slides: [slide('old', { ends: '2026-01-02T00:00:00Z' })],
      events: [{ id: 'e', kind: 'countdown', accent: 'lr', headline: 'Long Reign 1.0', line: 'Soon.', art: 'bundled', startsAt: '2026-01-01T00:00:00Z', endsAt: '2027-01-01T00:00:00Z', target: '2026-12-24T00:00:00Z' }],
    };
    renderHome({ feed });
    const show = screen.getByRole('region', { name: 'Featured stories' });
    expect(within(show).queryByRole('article')).toBeNull();
    const events = within(show).getByRole('region', { name: 'Events' });
    expect(within(events).getByText('Coming soon')).toBeTruthy();
    expect(within(events).getByRole('heading', { name: 'Long Reign 1.0' })).toBeTruthy();
    expect(within(events).queryByRole('button')).toBeNull();
  });

  test('a slide appears on the next clock tick after its start', () => {
    const feed = { version: 1, slides: [slide('soon', { starts: '2026-11-20T12:00:30Z' })] };
    renderHome({ feed });
    expect(screen.queryByRole('article')).toBeNull();
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByRole('article')).toBeTruthy();
  });

  test('the index returns to the first slide when the list shrinks', () => {
    const feed = { version: 1, slides: [slide('a'), slide('b', { priority: 2, ends: '2026-11-20T12:00:30Z' })] };
    renderHome({ feed });
    fireEvent.click(screen.getByRole('button', { name: 'Show: Headline b' }));
    expect(screen.getByRole('heading', { name: 'Headline b' })).toBeTruthy();
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByRole('heading', { name: 'Headline a' })).toBeTruthy();
  });
});

describe('the lower sections', () => {
  test('"Jump back in" tiles open, update and play their games', () => {
    const played = IN_WINDOW.getTime() - 86_400_000;
    const { state, libraryRows } = pageOf({
      entitlements: owning('qhr-client', 'boardroom-gambit'),
      installs: { qhr: installed('2.10.4'), 'boardroom-gambit': installed('1.9.0') },
      releases: { qhr: release('2.11.0', { 'linux-x64': appimage() }), 'boardroom-gambit': release('1.9.0', { 'linux-x64': appimage() }) },
      playtimes: {
        qhr: { milliseconds: 60_000, lastPlayedAt: played, running: false },
        'vadu-zodid': { milliseconds: 60_000, lastPlayedAt: IN_WINDOW.getTime() - 10 * 86_400_000, running: false },
      },
    });
    const tiles = continueList(libraryRows, state.installs, state.installDetails);
    const [rarod, , boardroom] = tiles.map((tile) => tile.row);
    const handlers = renderHome({ feed: null, continueList: tiles, libraryCount: 1 });
    const region = screen.getByRole('region', { name: 'Jump back in' });
    expect(within(region).getByRole('button', { name: '1 game in Library' })).toBeTruthy();
    const opens = within(region).getAllByRole('button', { name: /Last played|Not played yet/ });
    expect(opens.map((button) => button.textContent)).toEqual([
      'Rarod AruruzLast played yesterday2.11.0 ready',
      `Long ReignLast played ${new Date(IN_WINDOW.getTime() - 10 * 86_400_000).toLocaleDateString('en-US', { month: 'short', day: 'numeric' })}Web game`,
      'Boardroom GambitNot played yetInstalled 1.9.0',
    ]);
    expect(region.querySelector('.continue-tile').className).toBe('continue-tile qhrc');
    fireEvent.click(opens[1]);
    expect(handlers.onOpenGame).toHaveBeenCalledWith('vadu-zodid');
    fireEvent.click(within(region).getByRole('button', { name: 'Update' }));
    expect(handlers.onUpdate).toHaveBeenCalledWith(rarod);
    fireEvent.click(within(region).getAllByRole('button', { name: 'Play' })[1]);
    expect(handlers.onPlay).toHaveBeenCalledWith(boardroom);
    fireEvent.click(within(region).getByRole('button', { name: '1 game in Library' }));
    expect(handlers.onLibrary).toHaveBeenCalled();
  });

  test('empty sections say so; the account box is absent signed out', () => {
    renderHome({ feed: null, libraryCount: 3 });
    expect(screen.getByRole('button', { name: 'All 3 games in Library' })).toBeTruthy();
    expect(screen.getByText('Nothing installed yet. Pick a game from the Library or the Store.')).toBeTruthy();
    expect(screen.getByText('Release notes appear here once your games have published some.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Your account' })).toBeNull();
  });

  test('"What changed" lists each note with its tag, summary and date; the title opens the game', () => {
    const { onOpenGame } = renderHome({
      feed: null,
      recent: [
        { id: 'qhr', title: 'Rarod Aruruz', version: 'v2.10.0', publishedAt: '2026-11-12T05:07:02Z', summary: 'Fixed the harbour map crash.' },
        { id: 'vadu-zodid-desktop', openId: 'vadu-zodid', title: 'Long Reign', version: '0.3.1', publishedAt: null, summary: '' },
      ],
    });
    const rows = screen.getByRole('table').querySelectorAll('tr');
    expect(rows[0].className).toBe('qhrc');
    expect(rows[0].textContent).toBe(`Rarod Aruruz2.10Fixed the harbour map crash.${new Date('2026-11-12T05:07:02Z').toLocaleDateString('en-US', { month: 'short', day: 'numeric' })}`);
    expect(rows[1].className).toBe('lrc');
    expect(rows[1].textContent).toBe('Long Reign0.3.1');
    fireEvent.click(screen.getByRole('button', { name: 'Long Reign' }));
    expect(onOpenGame).toHaveBeenCalledWith('vadu-zodid');
  });

  test('"Your account" shows the summary and Manage opens the account view', () => {
    const { onAccount } = renderHome({
      feed: null,
      account: { letter: 'D', name: 'demo-player', access: 'Access matches Backer', lines: ['Swing District Full Almanac', 'Free for now'] },
    });
    const box = screen.getByRole('region', { name: 'Your account' });
    expect(within(box).getByText('demo-player')).toBeTruthy();
    expect(within(box).getByText('Access matches Backer')).toBeTruthy();
    expect(within(box).getAllByRole('listitem').map((item) => item.textContent)).toEqual(['Swing District Full Almanac', 'Free for now']);
    fireEvent.click(within(box).getByRole('button', { name: 'Manage' }));
    expect(onAccount).toHaveBeenCalled();
  });
});

test('while the purchases could not be checked, the account box claims none and offers to ask again', () => {
  const onRefreshPurchases = vi.fn();
  renderHome({ feed: null, account: { letter: 'M', name: 'mara', access: 'Your purchases could not be checked yet.', lines: [], unchecked: true }, onRefreshPurchases });
  const box = screen.getByRole('region', { name: 'Your account' });
  expect(within(box).getByText('Your purchases could not be checked yet.')).toBeTruthy();
  expect(box.textContent).not.toMatch(/No purchases|No backer tier/);
  fireEvent.click(within(box).getByRole('button', { name: 'Refresh purchases' }));
  expect(onRefreshPurchases).toHaveBeenCalled();
});

// Boardroom Gambit installed, then found gone when the player presses the story's Play: the
// story's Play turns into Install.
describe('a story button whose action changes under the pointer', () => {
  const PLAYABLE = { bg: { owned: true, installed: true, updateAvailable: false, playable: true, installable: false } };
  const GONE = { bg: { owned: true, installed: false, updateAvailable: false, playable: false, installable: true } };
  test('takes no press for a moment after the press that changed it', () => {
    const { onSlideAction, rerender } = renderHome({ player: PLAYABLE });
    const story = () => within(screen.getByRole('article'));
    fireEvent.click(story().getByRole('button', { name: 'Play' }));
    vi.advanceTimersByTime(150);
    rerender(<HomeScreen feed={fallbackFeed} freeAccess={OFF} player={GONE} continueList={[]} recent={[]} noNotes="" account={null} libraryCount={5} onSlideAction={onSlideAction} />);
    fireEvent.click(story().getByRole('button', { name: 'Install' }));
    expect(onSlideAction.mock.calls.map(([button]) => button.type)).toEqual(['play']);
    vi.advanceTimersByTime(500);
    fireEvent.click(story().getByRole('button', { name: 'Install' }));
    expect(onSlideAction.mock.calls.map(([button]) => button.type)).toEqual(['play', 'install']);
  });

  test('a story chosen in the index takes its first press at once', () => {
    const feed = {
      version: 1,
      slides: [slide('a'), slide('b', { game: 'bg', priority: 2, action: { type: 'install', target: 'bg', label: 'Install' } })],
    };
    const { onSlideAction } = renderHome({ feed, player: GONE });
    fireEvent.click(screen.getByRole('button', { name: 'Show: Headline b' }));
    vi.advanceTimersByTime(350);
    fireEvent.click(within(screen.getByRole('article')).getByRole('button', { name: 'Install' }), { detail: 1 });
    expect(onSlideAction.mock.calls.map(([button]) => button.type)).toEqual(['install']);
  });
});

test.each([
  { name: 'a bundled key', slide: { art: 'bundled:lr', game: 'qhr' }, failed: false, src: HERO_ART.lr },
  { name: 'bundled for kw', slide: { art: 'bundled', game: 'kw' }, failed: false, src: HERO_ART.alpha },
  { name: 'an address', slide: { art: 'https://rozavudi.com/a.jpg', game: 'swd' }, failed: false, src: 'https://rozavudi.com/a.jpg' },
  { name: 'an address that failed', slide: { art: 'https://rozavudi.com/a.jpg', game: 'swd' }, failed: true, src: HERO_ART.swd },
  { name: 'a failed address of kw', slide: { art: 'https://rozavudi.com/a.jpg', game: 'kw' }, failed: true, src: HERO_ART.alpha },
])('slidePicture: $name', ({ slide: shown, failed, src }) => {
  expect(slidePicture(shown, failed)).toBe(src);
});
