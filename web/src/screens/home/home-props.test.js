import { describe, expect, test, vi } from 'vitest';
import { fallbackCatalog } from '../../lib/catalog.js';
import { homeScreenProps, playContinueTile } from './home-props.js';

vi.mock('../../lib/native.js', () => ({ isDesktopShell: false, invokeCommand: vi.fn() }));

const PRODUCTS = [
  { id: 'qhr', title: 'Rarod Aruruz' },
  { id: 'vadu-zodid', title: 'Long Reign', companion: 'vadu-zodid-desktop' },
  { id: 'vadu-zodid-desktop', title: 'Long Reign desktop app', companionOf: 'vadu-zodid' },
];

const row = (id, changes = {}) => ({
  product: PRODUCTS.find((p) => p.id === id),
  desktop: { id },
  title: id,
  owned: true,
  installedVersion: null,
  latestVersion: null,
  updateAvailable: false,
  hasWeb: false,
  action: { kind: 'launch', label: 'Play' },
  actionDisabled: false,
  ...changes,
});

function build(stateChanges = {}) {
  const actions = { runPrimaryAction: vi.fn(), openUrl: vi.fn(), launchGame: vi.fn(), playInBrowser: vi.fn(), select: vi.fn(), setView: vi.fn() };
  const rows = [row('qhr', { installedVersion: '2.10.4' }), row('vadu-zodid', { desktop: null, hasWeb: true, action: { kind: 'web', label: 'Play' } })];
  const state = {
    homeFeed: null,
    freeAccess: { on: false, endsAt: null },
    installs: { qhr: { installedAt: 5 } },
    installDetails: {},
    patchNotes: {
      qhr: [{ version: '2.11.0', publishedAt: '2026-11-12T05:07:02Z', body: 'Fixed the harbour map crash.' }],
      'vadu-zodid-desktop': [{ version: '0.3.0', publishedAt: '2026-10-01T00:00:00Z', body: '' }],
    },
    session: null,
    catalog: { catalog: fallbackCatalog, live: false },
    entitlements: { almanac: 'owned' },
    freeText: null,
    ...stateChanges,
  };
  return { props: homeScreenProps({ state, libraryRows: rows, rows, products: PRODUCTS, actions }), actions, rows };
}

describe('homeScreenProps', () => {
  test('derives the sections from the state', () => {
    const { props } = build();
    expect(props.player).toMatchObject({ qhr: { installed: true, playable: true }, lr: { installed: false, playable: true } });
    expect(props.continueList.map((tile) => tile.row.product.id)).toEqual(['qhr']);
    expect(props.recent.map((entry) => [entry.id, entry.title, entry.openId])).toEqual([
      ['qhr', 'Rarod Aruruz', 'qhr'],
      ['vadu-zodid-desktop', 'Long Reign', 'vadu-zodid'],
    ]);
    expect(props.libraryCount).toBe(2);
    expect(props.account).toBeNull();
  });

  test('signed in, the account summary follows the player\u2019s own entitlements', () => {
    const { props } = build({ session: { username: 'demo-player' }, freeText: 'Free for now' });
    expect(props.account).toEqual({ letter: 'D', name: 'demo-player', access: 'Access matches Backer', lines: ['Swing District Full Almanac', 'Free for now'] });
  });

  test('the handlers reach App\u2019s operations', () => {
    const { props, actions, rows } = build();
    props.onSlideAction({ type: 'play', target: 'lr' });
    expect(actions.runPrimaryAction).toHaveBeenCalledWith(rows[1]);
    props.onSlideAction({ type: 'news', target: '/news/x/' });
    expect(actions.openUrl).toHaveBeenCalledWith('https://rozavudi.com/news/x/');
    props.onOpenGame('vadu-zodid-desktop');
    expect(actions.setView).toHaveBeenLastCalledWith('library');
    expect(actions.select).toHaveBeenLastCalledWith('vadu-zodid');
    props.onOpenGame('qhr');
    expect(actions.select).toHaveBeenLastCalledWith('qhr');
    props.onAccount();
    expect(actions.setView).toHaveBeenLastCalledWith('account');
    expect(actions.select).toHaveBeenLastCalledWith(null);
    actions.select.mockClear();
    props.onLibrary();
    expect(actions.setView).toHaveBeenLastCalledWith('library');
    expect(actions.select).not.toHaveBeenCalled();
    props.onUpdate(rows[0]);
    expect(actions.runPrimaryAction).toHaveBeenLastCalledWith(rows[0]);
  });
});

test.each([
  { name: 'an installed desktop build launches', row: row('qhr', { installedVersion: '1.0.0', hasWeb: true }), launched: 'qhr', played: null },
  { name: 'a browser game plays in the browser', row: row('vadu-zodid', { desktop: null, hasWeb: true }), launched: null, played: 'vadu-zodid' },
  { name: 'a desktop product not installed plays its web version', row: row('qhr', { hasWeb: true }), launched: null, played: 'qhr' },
  { name: 'nothing to start', row: row('qhr'), launched: null, played: null },
])('playContinueTile: $name', ({ row: tileRow, launched, played }) => {
  const launchGame = vi.fn();
  const playInBrowser = vi.fn();
  playContinueTile(tileRow, { launchGame, playInBrowser });
  expect(launchGame.mock.calls.map(([product]) => product.id)).toEqual(launched ? [launched] : []);
  expect(playInBrowser.mock.calls.map(([product]) => product.id)).toEqual(played ? [played] : []);
});
