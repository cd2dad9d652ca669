import { describe, expect, test, vi } from 'vitest';
import { fallbackFeed } from './feed.js';
import { resolveFeedAction } from './feed-show.js';
import { homeScreenProps, playContinueTile } from './home-props.js';
import { installed, owning, pageOf, rowOf } from '../../test/page-state.js';

vi.mock('../bridge/calls.js', () => ({ isDesktopShell: false, invokeCommand: vi.fn() }));

// Builds the props as App does, from a page with Rarod Aruruz installed and patch notes of two
// games; `changes` replaces page-state fields.
function build(changes = {}) {
  const operations = { runPrimaryAction: vi.fn(), openUrl: vi.fn(), launchGame: vi.fn(), playInBrowser: vi.fn(), select: vi.fn(), setView: vi.fn() };
  const { state, rows, libraryRows, visible, freeText } = pageOf({
    installs: { qhr: installed('2.10.4', 5) },
    entitlements: owning('almanac'),
    ...changes,
  });
  const patchNotes = {
    qhr: [{ version: '2.11.0', publishedAt: '2026-11-12T05:07:02Z', body: 'Fixed the harbour map crash.' }],
    'vadu-zodid-desktop': [{ version: '0.3.0', publishedAt: '2026-10-01T00:00:00Z', body: '' }],
  };
  const props = homeScreenProps({ state: { ...state, homeFeed: null, patchNotes, freeText }, libraryRows, rows, products: visible, operations });
  return { props, operations, rows };
}

const rowFor = (rows, id) => rows.find((row) => row.product.id === id);

describe('homeScreenProps', () => {
  test('derives the sections from the state', () => {
    const { props } = build();
    expect(props.player).toMatchObject({ qhr: { installed: true, playable: true }, lr: { installed: false, playable: true } });
    expect(props.continueList.map((tile) => tile.row.product.id)).toEqual(['qhr']);
    expect(props.recent.map((entry) => [entry.id, entry.title, entry.openId])).toEqual([
      ['qhr', 'Rarod Aruruz', 'qhr'],
      ['vadu-zodid-desktop', 'Long Reign', 'vadu-zodid'],
    ]);
    expect(props.libraryCount).toBe(3);
    expect(props.account).toBeNull();
  });

  test('signed in, the account summary follows the player\u2019s own entitlements', () => {
    // Free access opens Rarod Aruruz, but the summary lists only what the player owns.
    const { props } = build({ session: { username: 'demo-player', provider: 'demo' }, freeAccess: { on: true, endsAt: null } });
    expect(props.player.qhr).toMatchObject({ owned: true, installed: true });
    expect(props.account).toEqual({ letter: 'D', name: 'demo-player', access: 'Access matches Backer', lines: ['Swing District Full Almanac', 'Free for now'], unchecked: false });
  });

  // Signed in without known purchases, with Boardroom Gambit installed or not: the fallback
  // feed's story of the game, as Home resolves it.
  test.each([
    { name: 'installed', installs: { 'boardroom-gambit': installed('1.9.0') }, button: { type: 'play', target: 'bg', label: 'Play' }, tiles: ['boardroom-gambit'] },
    { name: 'not installed', installs: {}, button: { type: 'store', target: '/store/boardroom-gambit', label: 'Open store page' }, tiles: [] },
  ])('while the purchases are unknown, a story of a game $name neither hides it nor sells it', ({ installs, button, tiles }) => {
    const { props } = build({ session: { username: 'mara', provider: 'discord' }, purchasesUnknown: true, installs });
    const story = fallbackFeed.slides.find((slide) => slide.game === 'bg');
    expect(resolveFeedAction(story.action, props.player)).toEqual(button);
    expect(props.continueList.map((tile) => tile.row.product.id)).toEqual(tiles);
  });

  test('the handlers reach App\u2019s operations', () => {
    const { props, operations, rows } = build();
    props.onSlideAction({ type: 'play', target: 'lr' });
    expect(operations.runPrimaryAction).toHaveBeenCalledWith(rowFor(rows, 'vadu-zodid'));
    props.onSlideAction({ type: 'news', target: '/news/x/' });
    expect(operations.openUrl).toHaveBeenCalledWith('https://rozavudi.com/news/x/');
    props.onOpenGame('vadu-zodid-desktop');
    expect(operations.setView).toHaveBeenLastCalledWith('library');
    expect(operations.select).toHaveBeenLastCalledWith('vadu-zodid');
    props.onOpenGame('qhr');
    expect(operations.select).toHaveBeenLastCalledWith('qhr');
    props.onAccount();
    expect(operations.setView).toHaveBeenLastCalledWith('account');
    expect(operations.select).toHaveBeenLastCalledWith(null);
    operations.select.mockClear();
    props.onLibrary();
    expect(operations.setView).toHaveBeenLastCalledWith('library');
    expect(operations.select).not.toHaveBeenCalled();
    props.onUpdate(rows[0]);
    expect(operations.runPrimaryAction).toHaveBeenLastCalledWith(rows[0]);
  });
});

test.each([
  { name: 'an installed desktop build launches', id: 'qhr', page: { installs: { qhr: installed('1.0.0') } }, launched: 'qhr', played: null },
  { name: 'a browser game plays in the browser', id: 'ballotwright', page: {}, launched: null, played: 'ballotwright' },
  { name: 'a desktop product not installed plays its web version', id: 'qhr', page: {}, launched: null, played: 'qhr' },
  { name: 'nothing to start', id: 'boardroom-gambit', page: { entitlements: owning('boardroom-gambit') }, launched: null, played: null },
])('playContinueTile: $name', ({ id, page, launched, played }) => {
  const tileRow = rowOf(id, page);
  const launchGame = vi.fn();
  const playInBrowser = vi.fn();
  playContinueTile(tileRow, { launchGame, playInBrowser });
  expect(launchGame.mock.calls.map(([product]) => product.id)).toEqual(launched ? [launched] : []);
  expect(playInBrowser.mock.calls.map(([product]) => product.id)).toEqual(played ? [played] : []);
});
