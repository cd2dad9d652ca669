// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { fallbackCatalog } from '../products/catalog.js';
import { PRODUCTS as TABLE } from '../products/table.js';
import { StoreScreen } from './StoreScreen.jsx';
import { EURO_CATALOG, owning, pageOf } from '../../test/page-state.js';
import { reallyOwned, storeOwnership, strikePrice } from './store-rows.js';

vi.mock('../bridge/calls.js', () => ({ isDesktopShell: false, invokeCommand: vi.fn() }));

afterEach(cleanup);

// The visible main products of the product table, in table order.
const PRODUCTS = TABLE.filter((product) => !product.companionOf);

const SIGNED_IN = { session: { username: 'ada', provider: 'qhr' } };

// Renders the store as App does, from the page state of pageState(page) (signed out, with the
// fallback catalogue); `props` replaces any prop.
function renderStore({ page = {}, ...props } = {}) {
  const { state, effectiveEntitlements, freeIds, freeText, freeWeek, visible } = pageOf(page);
  const handlers = { onBuy: vi.fn(), onSignIn: vi.fn(), onOpenUrl: vi.fn(), onOpenGame: vi.fn(), onRefresh: vi.fn() };
  render(
    <StoreScreen
      catalog={state.catalog?.catalog ?? null}
      live={state.catalog?.live ?? false}
      entitlements={effectiveEntitlements}
      freeIds={freeIds}
      freeText={freeText}
      freeWeek={freeWeek}
      products={visible.filter((product) => !product.companionOf)}
      signedIn={state.session != null}
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

const tables = () => screen.getAllByRole('table');
const gameRow = (title) => [...tables()[0].querySelectorAll('tr')].find((row) => row.querySelector('strong').textContent.trim() === title);

describe('StoreScreen', () => {
  test('says it is loading until the catalogue is known', () => {
    renderStore({ page: { catalog: null } });
    expect(screen.getByText('Loading the store...').className).toBe('loading');
    expect(screen.queryByRole('table')).toBeNull();
  });

  test('with the fallback catalogue: trust bar, heading, note and the games with their prices', () => {
    const handlers = renderStore();
    expect(screen.getByRole('list').textContent).toBe(
      'Sold by Rozavudi GamesCard payments by StripeRefunds within 14 days, no questions askedReceipt by emailOne Rozavudi account for every game',
    );
    expect(screen.getByText('Buy once, keep it on your Rozavudi account.')).toBeTruthy();
    expect(screen.getByText('Could not reach the store just now. These are the last known prices; the store page shows the current ones.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Refresh purchases' })).toBeNull();
    const cells = (title) => [...gameRow(title).querySelectorAll('td')].slice(1).map((cell) => cell.textContent);
    expect(cells('Rarod Aruruz')).toEqual(['Free to play, single-player $14.99', '', 'Buy Details']);
    expect(cells('Swing District')).toEqual(['Free base game, packs from $0.99', 'Free', ' Details']);
    expect(cells('Boardroom Gambit')).toEqual(['$14.99', '', 'Buy Details']);
    // Tower Field needs a purchase that the built-in catalogue has no price for.
    expect(cells('Tower Field')).toEqual(['Price on the store page', '', 'Buy Details']);
    expect(cells('Long Reign')).toEqual(['Free', 'Free', ' Details']);
    expect(gameRow('Swing District').textContent).toContain('Web, Windows. Elections, free base game');
    fireEvent.click(within(gameRow('Tower Field')).getByRole('button', { name: 'Buy' }));
    expect(handlers.onBuy).toHaveBeenCalledWith(PRODUCTS[3]);
    fireEvent.click(within(gameRow('Long Reign')).getByRole('button', { name: 'Details for Long Reign' }));
    expect(handlers.onOpenGame).toHaveBeenCalledWith(PRODUCTS[4]);
  });

  test('add-ons, the edition row and the tiers', () => {
    const handlers = renderStore({
      page: { catalog: { catalog: fallbackCatalog, live: true }, entitlements: owning('pack-united-states', 'pack-united-kingdom', 'pack-canada') },
    });
    expect(screen.queryByText(/Could not reach the store/)).toBeNull();
    const [, addons, tiers] = tables();
    const rows = within(addons).getAllByRole('row').slice(1);
    expect(rows.map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent))).toEqual([
      ['Full Almanac', 'Swing District', fallbackCatalog.products[0].description, '$3.99', 'Buy'],
      ['Country packs', 'Swing District', '14 countries, every election in that country. You own 3', '$0.99 each', 'Choose'],
      ['Rarod Aruruz: Single-player', 'Rarod Aruruz', 'Yours to keep, or included with Backer+, Vanguard', '$14.99', 'Buy'],
    ]);
    fireEvent.click(within(rows[1]).getByRole('button', { name: 'Choose' }));
    expect(handlers.onBuy).toHaveBeenCalledWith(PRODUCTS[1]);
    const tierRows = within(tiers).getAllByRole('row').slice(1);
    expect(tierRows.map((row) => row.querySelectorAll('td')[2].textContent)).toEqual(['$3.00 / month', '$9.99 / month', '$20.00 / month']);
    fireEvent.click(within(tierRows[0]).getByRole('button', { name: 'Subscribe' }));
    expect(handlers.onOpenUrl).toHaveBeenCalledWith('https://rozavudi.com/account');
    expect(screen.getByText('Store subscriptions and Patreon tiers are the same tiers; join either way.')).toBeTruthy();
  });

  test('owned games and add-ons read "Owned"; Refresh purchases when signed in', () => {
    const handlers = renderStore({ page: { ...SIGNED_IN, entitlements: owning('qhr-singleplayer', 'almanac') } });
    expect(within(gameRow('Rarod Aruruz')).getByText('Owned').className).toBe('owned');
    expect(within(gameRow('Rarod Aruruz')).queryByRole('button', { name: 'Buy' })).toBeNull();
    const addons = tables()[1];
    expect(within(addons).getAllByText('Owned')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
    expect(handlers.onRefresh).toHaveBeenCalled();
  });

  test('purchases that could not be checked: the store says so, with the way to ask again', () => {
    renderStore({ page: SIGNED_IN, purchasesUnknown: true });
    expect(screen.getByText(/^Your purchases could not be checked yet\./).textContent).toBe(
      'Your purchases could not be checked yet. Until they are, nothing you may own is offered for sale; Refresh purchases asks the platform again.',
    );
    expect(screen.getByRole('button', { name: 'Refresh purchases' })).toBeTruthy();
  });

  // Signed in with nothing known: every game, add-on and edition the player may own reads "Not
  // checked" and none is offered; what is free stays free.
  test('purchases that could not be checked: nothing the player may own is sold', () => {
    const handlers = renderStore({ page: SIGNED_IN, purchasesUnknown: true });
    const cells = (title) => [...gameRow(title).querySelectorAll('td')].slice(1).map((cell) => cell.textContent);
    expect(cells('Rarod Aruruz')).toEqual(['Free to play, single-player $14.99', 'Not checked', ' Details']);
    expect(cells('Boardroom Gambit')).toEqual(['$14.99', 'Not checked', ' Details']);
    expect(cells('Tower Field')).toEqual(['Price on the store page', 'Not checked', ' Details']);
    expect(cells('Swing District')).toEqual(['Free base game, packs from $0.99', 'Free', ' Details']);
    const rows = within(tables()[1]).getAllByRole('row').slice(1);
    expect(rows.map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent)).map((row) => [row[0], row[3], row[4]])).toEqual([
      ['Full Almanac', '$3.99', 'Not checked'],
      ['Country packs', '$0.99 each', 'Not checked'],
      ['Rarod Aruruz: Single-player', '$14.99', 'Not checked'],
    ]);
    expect(screen.queryByRole('button', { name: /^(Buy|Choose)$/ })).toBeNull();
    expect(handlers.onBuy).not.toHaveBeenCalled();
  });

  test('purchases that the platform gave, or a stored answer: no such note', () => {
    renderStore({ page: SIGNED_IN });
    expect(screen.queryByText(/could not be checked/)).toBeNull();
  });

  test('free for everyone and signed out: no Buy, prices struck through, sign-in offers', () => {
    const freeWeek = 'Free until Friday, November 20 at 3:00 PM Eastern';
    const handlers = renderStore({ page: { freeAccess: { on: true, endsAt: '2026-11-20T20:00:00Z' } } });
    expect(screen.getByText('Every game is free to play right now with a free Rozavudi account.')).toBeTruthy();
    const note = screen.getByText(/install and play every paid game/);
    expect(note.textContent).toBe(`${freeWeek}: install and play every paid game, no purchase needed. Sign in to play free`);
    expect(screen.queryByRole('button', { name: 'Buy' })).toBeNull();
    const boardroom = gameRow('Boardroom Gambit');
    expect(boardroom.querySelectorAll('td')[1].textContent).toBe('Free $14.99');
    expect(boardroom.querySelector('s').textContent).toBe('$14.99');
    expect(gameRow('Rarod Aruruz').querySelector('s').textContent).toBe('single-player $14.99');
    expect(gameRow('Swing District').querySelector('s').textContent).toBe('packs from $0.99');
    expect(gameRow('Long Reign').querySelector('s')).toBeNull();
    // Free to play now, with no price to strike.
    expect(gameRow('Tower Field').querySelectorAll('td')[1].textContent).toBe('Free');
    expect(gameRow('Tower Field').querySelector('s')).toBeNull();
    fireEvent.click(within(boardroom).getByRole('button', { name: 'Sign in to play free' }));
    expect(handlers.onSignIn).toHaveBeenCalled();
    const addonCells = within(tables()[1]).getAllByRole('row').slice(1).map((row) => row.querySelectorAll('td')[4].textContent);
    expect(addonCells).toEqual(['Sign in to play free', 'Sign in to play free', 'Sign in to play free']);
  });

  test('free for everyone and signed in: opened games carry the free text, not "really owned"', () => {
    const freeText = 'Free for now';
    renderStore({ page: { ...SIGNED_IN, freeAccess: { on: true, endsAt: null } } });
    expect(screen.getByText('Every game is free to play right now.')).toBeTruthy();
    expect(screen.getByText(/install and play every paid game/).textContent).toBe('Free for now: install and play every paid game, no purchase needed.');
    const boardroom = gameRow('Boardroom Gambit');
    expect(within(boardroom).getByText(freeText).className).toBe('owned');
    expect(boardroom.querySelectorAll('td')[1].textContent).toBe('Free $14.99');
    const cells = within(tables()[1]).getAllByRole('row').slice(1).map((row) => row.querySelectorAll('td')[4].textContent);
    expect(cells).toEqual(['Free', 'Free', 'Free']);
  });
});

test('a catalogue in another currency prices every line of the store in it', () => {
  renderStore({ page: { catalog: { catalog: EURO_CATALOG, live: true } } });
  const [games, addons, tiers] = tables();
  const price = (row) => row.querySelectorAll('td')[1].textContent;
  expect(price(gameRow('Swing District'))).toBe('Free base game, packs from €0.99');
  expect(price(gameRow('Rarod Aruruz'))).toBe('Free to play, single-player €14.99');
  expect(within(addons).getAllByRole('row').slice(1).map((row) => row.querySelectorAll('td')[3].textContent)).toEqual(['€3.99', '€0.99 each', '€14.99']);
  expect(within(tiers).getAllByRole('row').slice(1).map((row) => row.querySelectorAll('td')[2].textContent)).toEqual(['€3.00 / month', '€9.99 / month', '€20.00 / month']);
  expect([games, addons, tiers].map((table) => table.textContent).join('')).not.toContain('$');
});

describe('store rules', () => {
  const [rarod, swing] = PRODUCTS;
  test.each([
    { product: swing, entitlements: {}, ownership: 'free' },
    { product: rarod, entitlements: { 'qhr-client': 'owned' }, ownership: 'owned' },
    { product: rarod, entitlements: { 'qhr-singleplayer': 'refunded' }, ownership: 'buy' },
  ])('storeOwnership of $product.id with $entitlements is $ownership', ({ product: shown, entitlements, ownership }) => {
    expect(storeOwnership(shown, entitlements)).toBe(ownership);
  });

  test.each([
    { name: 'owned outright', context: { freeIds: [], freeForEveryone: true }, really: true },
    { name: 'opened by free access', context: { freeIds: ['qhr'], freeForEveryone: true }, really: false },
    { name: 'listed as free while the free period is over', context: { freeIds: ['qhr'], freeForEveryone: false }, really: true },
  ])('reallyOwned: $name', ({ context, really }) => {
    expect(reallyOwned(rarod, { entitlements: { 'qhr-singleplayer': 'owned' }, ...context })).toBe(really);
  });

  test.each([
    { line: 'Free to play, single-player $14.99', struck: 'single-player $14.99' },
    { line: 'Free base game, packs from $0.99', struck: 'packs from $0.99' },
    { line: '$14.99', struck: '$14.99' },
  ])('strikePrice($line)', ({ line, struck }) => {
    expect(strikePrice(line)).toBe(struck);
  });
});
