import { describe, expect, test, vi } from 'vitest';
import { fallbackFeed } from './feed.js';
import {
  composeShow,
  eventButtons,
  playerState,
  resolveFeedAction,
  runFeedAction,
  secondaryLink,
  selectEvents,
  selectSlides,
  siteLink,
} from './feed-show.js';

import { newQueueEntry } from '../state/queue-entries.js';
import { appimage, installed, owning, pageOf, release } from '../../test/page-state.js';

vi.mock('../bridge/calls.js', () => ({ isDesktopShell: false, invokeCommand: vi.fn() }));

const NOW = Date.parse('2026-12-01T12:00:00Z');
const OFF = { on: false, endsAt: null };

describe('playerState', () => {
  test('gives one entry per code whose product has a library row', () => {
    const { libraryRows } = pageOf({
      entitlements: owning('qhr-client', 'boardroom-gambit'),
      installs: { qhr: installed('2.10.4') },
      releases: { qhr: release('2.11.0', { 'linux-x64': appimage() }), 'boardroom-gambit': release('1.9.0', { 'linux-x64': appimage() }) },
    });
    expect(playerState(libraryRows)).toEqual({
      qhr: { owned: true, ownershipUnknown: false, installed: true, updateAvailable: true, playable: true, installable: false, launching: false, playing: false, latestVersion: '2.11.0', installedVersion: '2.10.4', displayName: 'Rarod Aruruz' },
      bg: { owned: true, ownershipUnknown: false, installed: false, updateAvailable: false, playable: false, installable: true, launching: false, playing: false, latestVersion: '1.9.0', displayName: 'Boardroom Gambit' },
      lr: { owned: true, ownershipUnknown: false, installed: false, updateAvailable: false, playable: true, installable: false, launching: false, playing: false, displayName: 'Long Reign' },
      // Its desktop app is for Windows only: nothing of it is installed here.
      swd: { owned: false, ownershipUnknown: false, installed: false, updateAvailable: false, playable: true, installable: false, launching: false, playing: false, displayName: 'Swing District' },
    });
  });

  test.each(['linux', 'macos', 'windows', 'browser'])('with nothing installed on %s, no game counts as installed', (platform) => {
    const { libraryRows } = pageOf({ platform, entitlements: owning('qhr-client', 'boardroom-gambit', 'tower-field') });
    expect(Object.values(playerState(libraryRows)).filter((entry) => entry.installed)).toEqual([]);
  });

  test('a code whose product has no library row has no entry', () => {
    expect(Object.keys(playerState(pageOf().libraryRows))).toEqual(['qhr', 'lr', 'swd']);
  });

  test('a disabled action is neither playable nor installable', () => {
    const { libraryRows } = pageOf({
      entitlements: owning('qhr-client'),
      installs: { qhr: installed('1.0.0') },
      releases: { qhr: release('2.11.0', { 'linux-x64': appimage() }) },
      queue: [{ ...newQueueEntry('qhr', 'Rarod Aruruz', 'update', '2.11.0'), status: 'running', downloaded: 2, total: 5 }],
    });
    expect(libraryRows[0].action.label).toBe('Installing 40%');
    expect(playerState(libraryRows).qhr).toMatchObject({ playable: false, installable: false, installed: true });
  });
});

describe('resolveFeedAction', () => {
  const player = {
    qhr: { installed: true, updateAvailable: true, playable: true, installable: false },
    bg: { installed: false, updateAvailable: false, playable: false, installable: true },
    lr: { installed: false, updateAvailable: false, playable: true, installable: false },
    swd: { installed: false, updateAvailable: false, playable: false, installable: false },
    // Nobody knows whether the player owns it.
    tf: { installed: false, updateAvailable: false, playable: false, installable: false, ownershipUnknown: true },
  };
  const store = { type: 'store', target: '/store/x' };
  test.each([
    { name: 'a store action is a site link, its fallback unused', action: { type: 'store', target: '/store/a', fallback: { type: 'news', target: '/n' } }, button: { type: 'store', target: '/store/a', label: 'Open store page' } },
    { name: 'a news action keeps its label', action: { type: 'news', target: '/n', label: 'Read it' }, button: { type: 'news', target: '/n', label: 'Read it' } },
    { name: 'play of an installed game with an update', action: { type: 'play', target: 'qhr', label: 'Play now' }, button: { type: 'update', target: 'qhr', label: 'Update' } },
    { name: 'install of a playable game keeps no install label', action: { type: 'install', target: 'lr', label: 'Get it' }, button: { type: 'play', target: 'lr', label: 'Play' } },
    { name: 'play of a playable game keeps its label', action: { type: 'play', target: 'lr', label: 'Play free' }, button: { type: 'play', target: 'lr', label: 'Play free' } },
    { name: 'install of an installable game keeps its label', action: { type: 'install', target: 'bg', label: 'Install 2.0' }, button: { type: 'install', target: 'bg', label: 'Install 2.0' } },
    { name: 'update of an installable game', action: { type: 'update', target: 'bg', label: 'x' }, button: { type: 'install', target: 'bg', label: 'Install' } },
    { name: 'a game the player cannot use falls back', action: { type: 'play', target: 'swd', fallback: store }, button: { type: 'store', target: '/store/x', label: 'Open store page' } },
    { name: 'a game the player cannot use, without fallback', action: { type: 'play', target: 'swd' }, button: null },
    { name: 'a game the player may own gets its store page without the feed\u2019s label', action: { type: 'install', target: 'tf', fallback: { ...store, label: 'Get Tower Field' } }, button: { type: 'store', target: '/store/x', label: 'Open store page' } },
    { name: 'a game the player cannot use keeps the feed\u2019s label', action: { type: 'install', target: 'swd', fallback: { ...store, label: 'Get it' } }, button: { type: 'store', target: '/store/x', label: 'Get it' } },
    { name: 'kw falls back', action: { type: 'play', target: 'kw', fallback: { type: 'news', target: '/n' } }, button: { type: 'news', target: '/n', label: 'Read the post' } },
    { name: 'kw without fallback', action: { type: 'install', target: 'kw' }, button: null },
    { name: 'a game fallback resolves against the player', action: { type: 'play', target: 'swd', fallback: { type: 'play', target: 'lr' } }, button: { type: 'play', target: 'lr', label: 'Play' } },
    { name: 'a game fallback the player cannot use', action: { type: 'play', target: 'swd', fallback: { type: 'play', target: 'kw' } }, button: null },
  ])('$name', ({ action, button }) => {
    expect(resolveFeedAction(action, player)).toEqual(button);
  });

  test.each([
    { name: 'its launch is under way', state: { launching: true }, label: 'Opening...' },
    { name: 'the game runs', state: { playing: true }, label: 'Now playing' },
  ])('a play button waits while $name', ({ state, label }) => {
    const player = { bg: { installed: true, updateAvailable: false, playable: true, installable: false, launching: false, playing: false, ...state } };
    expect(resolveFeedAction({ type: 'play', target: 'bg', label: 'Play free' }, player)).toEqual({ type: 'play', target: 'bg', label, disabled: true });
  });

  test('siteLink turns every other type into a store link', () => {
    expect(siteLink({ type: 'news', target: '/n' })).toEqual({ type: 'news', target: '/n', label: 'Read the post' });
    expect(siteLink({ type: 'store', target: '/s', label: 'Buy' })).toEqual({ type: 'store', target: '/s', label: 'Buy' });
  });

  test.each([
    { name: 'no link', link: undefined, button: null },
    { name: 'the same as the primary', link: { type: 'store', target: '/s', label: 'Other words' }, button: null },
    { name: 'another target', link: { type: 'store', target: '/t' }, button: { type: 'store', target: '/t', label: 'Open store page' } },
    { name: 'another type, same target', link: { type: 'news', target: '/s' }, button: { type: 'news', target: '/s', label: 'Read the post' } },
    { name: 'a game link the player can play', link: { type: 'play', target: 'lr' }, button: { type: 'play', target: 'lr', label: 'Play' } },
    { name: 'a game link the player cannot use', link: { type: 'play', target: 'swd' }, button: null },
  ])('secondaryLink: $name', ({ link, button }) => {
    expect(secondaryLink({ type: 'store', target: '/s', label: 'Open store page' }, link, player)).toEqual(button);
  });
});

const slide = (id, changes = {}) => ({
  id,
  kind: 'release',
  game: 'qhr',
  headline: `Headline ${id}`,
  line: 'A line.',
  art: 'bundled',
  action: { type: 'news', target: `/news/${id}` },
  starts: '2026-11-01T00:00:00Z',
  ends: '2027-01-01T00:00:00Z',
  priority: 10,
  ...changes,
});

const event = (id, changes = {}) => ({
  id,
  kind: 'offer',
  accent: 'bg',
  headline: `Event ${id}`,
  line: 'An event.',
  art: 'bundled:bg',
  startsAt: '2026-11-01T00:00:00Z',
  endsAt: '2027-01-01T00:00:00Z',
  ...changes,
});

const ids = (list) => list.map((entry) => entry.id);

describe('selectSlides', () => {
  const pick = (slides, options = {}) =>
    ids(selectSlides({ version: 1, slides }, options.player ?? {}, options.now ?? NOW, options.free ?? false, options.events ?? []));

  test('ten slides in their window give the five of lowest priority, equal priorities by id', () => {
    const slides = [9, 3, 7, 1, 5, 2, 8, 4, 6, 0].map((n) => slide(`s${n}`, { priority: n < 2 ? 1 : n }));
    expect(pick(slides)).toEqual(['s0', 's1', 's2', 's3', 's4']);
  });

  test.each([
    { name: 'an update slide is never shown', slides: [slide('a', { kind: 'update' })], options: {}, shown: [] },
    { name: 'a free slide needs free access', slides: [slide('a', { kind: 'free' })], options: {}, shown: [] },
    { name: 'a free slide while free access is in force', slides: [slide('a', { kind: 'free' })], options: { free: true }, shown: ['a'] },
    { name: 'a slide not yet started', slides: [slide('a', { starts: '2026-12-01T12:00:01Z' })], options: {}, shown: [] },
    { name: 'a slide starting exactly now', slides: [slide('a', { starts: '2026-12-01T12:00:00Z' })], options: {}, shown: ['a'] },
    { name: 'a slide ending exactly now', slides: [slide('a', { ends: '2026-12-01T12:00:00Z' })], options: {}, shown: [] },
    { name: 'a slide replaced by a shown event', slides: [slide('a', { replacedBy: 'e1' })], options: { events: ['e1'] }, shown: [] },
    { name: 'a slide replaced by an event not shown', slides: [slide('a', { replacedBy: 'e1' })], options: { events: ['e2'] }, shown: ['a'] },
    { name: 'a second slide with a taken id', slides: [slide('a', { priority: 5 }), slide('a', { priority: 1, headline: 'Second' })], options: {}, shown: ['a'] },
    { name: 'a slide whose action gives no button', slides: [slide('a', { action: { type: 'play', target: 'kw' } })], options: {}, shown: [] },
    { name: 'an invalid entry', slides: [{ id: 'x' }, slide('a')], options: {}, shown: ['a'] },
  ])('$name', ({ slides, options, shown }) => {
    expect(pick(slides, options)).toEqual(shown);
  });

  test('an id whose action gave no button stays free for a later entry', () => {
    const slides = [slide('a', { action: { type: 'play', target: 'kw' } }), slide('a', { headline: 'Usable' })];
    expect(selectSlides({ version: 1, slides }, {}, NOW, false, []).map((s) => s.headline)).toEqual(['Usable']);
  });

  test('a shown slide carries its buttons', () => {
    const [shown] = selectSlides(
      { version: 1, slides: [slide('a', { action: { type: 'play', target: 'lr', label: 'Play free' }, secondary: { type: 'store', target: '/store/vadu-zodid' } })] },
      { lr: { installed: false, updateAvailable: false, playable: true, installable: false } },
      NOW,
      false,
      [],
    );
    expect(shown.primary).toEqual({ type: 'play', target: 'lr', label: 'Play free' });
    expect(shown.secondary).toEqual({ type: 'store', target: '/store/vadu-zodid', label: 'Open store page' });
  });

  test.each([
    { name: 'no feed', feed: null },
    { name: 'another version', feed: { version: 2, slides: [slide('a')] } },
    { name: 'no slide list', feed: { version: 1, slides: {} } },
  ])('nothing for $name', ({ feed }) => {
    expect(selectSlides(feed, {}, NOW, false, [])).toEqual([]);
  });

  test('the fallback feed shows inside its window only', () => {
    const player = {};
    expect(ids(selectSlides(fallbackFeed, player, Date.parse('2026-11-20T00:00:00Z'), false, []))).toEqual([
      'fallback-bg-2-0',
      'fallback-swd-2-0',
      'fallback-lr-early-access',
      'fallback-studio-post',
    ]);
    expect(selectSlides(fallbackFeed, player, Date.parse('2026-11-12T23:59:59Z'), false, [])).toEqual([]);
    expect(selectSlides(fallbackFeed, player, Date.parse('2027-03-01T00:00:00Z'), false, [])).toEqual([]);
  });
});

describe('selectEvents', () => {
  const pick = (events, freeAccess = OFF, now = NOW) => selectEvents({ version: 1, slides: [], events }, now, freeAccess);

  test('orders by start, equal starts by id, and keeps two', () => {
    const events = [
      event('c', { startsAt: '2026-11-03T00:00:00Z' }),
      event('b', { startsAt: '2026-11-02T00:00:00Z' }),
      event('a', { startsAt: '2026-11-03T00:00:00Z' }),
    ];
    expect(ids(pick(events))).toEqual(['b', 'a']);
  });

  test.each([
    { name: 'an event not yet started', events: [event('a', { startsAt: '2026-12-02T00:00:00Z' })], status: OFF, shown: [] },
    { name: 'an event that has ended', events: [event('a', { endsAt: '2026-12-01T12:00:00Z' })], status: OFF, shown: [] },
    { name: 'a taken id', events: [event('a'), event('a', { headline: 'Second' })], status: OFF, shown: ['a'] },
    { name: 'a free event while free access is off', events: [event('a', { kind: 'free' })], status: OFF, shown: [] },
    { name: 'a free event while free access is on', events: [event('a', { kind: 'free' })], status: { on: true, endsAt: null }, shown: ['a'] },
    { name: 'a free event past the status end', events: [event('a', { kind: 'free' })], status: { on: true, endsAt: '2026-12-01T00:00:00Z' }, shown: [] },
  ])('$name', ({ events, status, shown }) => {
    expect(ids(pick(events, status))).toEqual(shown);
  });

  test('a free event ends at the free-access end even when its own end is later', () => {
    const [shown] = pick([event('a', { kind: 'free' })], { on: true, endsAt: '2026-12-05T00:00:00Z' });
    expect(shown.effectiveEndsAt).toBe(Date.parse('2026-12-05T00:00:00Z'));
    const [other] = pick([event('b')], { on: true, endsAt: '2026-12-05T00:00:00Z' });
    expect(other.effectiveEndsAt).toBe(Date.parse('2027-01-01T00:00:00Z'));
  });
});

describe('composeShow', () => {
  const FREE = { on: true, endsAt: '2026-12-04T20:00:00Z' };
  const feed = {
    version: 1,
    slides: [
      slide('free', { kind: 'free', tile: 'Free until Friday', line: 'Old line.' }),
      slide('free-plain', { kind: 'free', tile: 'Free weekend', priority: 11 }),
      slide('replaced', { replacedBy: 'e-free', priority: 12 }),
      slide('release', { tile: 'Out on Friday', priority: 13 }),
    ],
    events: [event('e-free', { kind: 'free', line: 'Old event line.' })],
  };

  test('free entries read the free-access text and a weekday tile gives way', () => {
    const { slides, events } = composeShow(feed, {}, NOW, FREE);
    const text = 'Free until Friday, December 4 at 3:00 PM Eastern.';
    expect(slides.map((s) => [s.id, s.line, s.tile])).toEqual([
      ['free', text, 'Everything is free'],
      ['free-plain', text, 'Free weekend'],
      ['release', 'A line.', 'Out on Friday'],
    ]);
    expect(events.map((e) => e.line)).toEqual([text]);
  });

  test('without free access the free entries are gone and the replaced slide returns', () => {
    const { slides, events } = composeShow(feed, {}, NOW, OFF);
    expect(ids(slides)).toEqual(['replaced', 'release']);
    expect(events).toEqual([]);
  });

  test('a weekday inside another word keeps its tile', () => {
    const { slides } = composeShow({ version: 1, slides: [slide('a', { kind: 'free', tile: 'Fridays are free' })] }, {}, NOW, FREE);
    expect(slides[0].tile).toBe('Fridays are free');
  });
});

describe('runFeedAction', () => {
  const rows = pageOf().rows.filter((row) => ['qhr', 'vadu-zodid'].includes(row.product.id));
  test.each([
    { name: 'a store button opens the platform page', button: { type: 'store', target: '/store/vadu-zodid' }, opened: 'https://rozavudi.com/store/vadu-zodid', ran: null },
    { name: 'a news button opens the platform page', button: { type: 'news', target: '/news/x/' }, opened: 'https://rozavudi.com/news/x/', ran: null },
    { name: 'a play button runs the row', button: { type: 'play', target: 'lr' }, opened: null, ran: 'vadu-zodid' },
    { name: 'an install button runs the row whatever its type', button: { type: 'install', target: 'qhr' }, opened: null, ran: 'qhr' },
    { name: 'a code without a row does nothing', button: { type: 'play', target: 'swd' }, opened: null, ran: null },
    { name: 'a code without a product does nothing', button: { type: 'play', target: 'kw' }, opened: null, ran: null },
    { name: 'a button that waits does nothing', button: { type: 'play', target: 'lr', disabled: true }, opened: null, ran: null },
  ])('$name', ({ button, opened, ran }) => {
    const openUrl = vi.fn();
    const runPrimaryAction = vi.fn();
    runFeedAction(button, { rows, runPrimaryAction, openUrl });
    expect(openUrl.mock.calls).toEqual(opened ? [[opened]] : []);
    expect(runPrimaryAction.mock.calls.map(([r]) => r.product.id)).toEqual(ran ? [ran] : []);
  });
});

describe('eventButtons', () => {
  const player = { lr: { installed: false, updateAvailable: false, playable: true, installable: false } };
  test.each([
    { name: 'an action and a different secondary', changes: { action: { type: 'play', target: 'lr' }, secondary: { type: 'news', target: '/n' } }, primary: { type: 'play', target: 'lr', label: 'Play' }, secondary: { type: 'news', target: '/n', label: 'Read the post' } },
    { name: 'a secondary equal to the primary', changes: { action: { type: 'store', target: '/s' }, secondary: { type: 'store', target: '/s', label: 'Again' } }, primary: { type: 'store', target: '/s', label: 'Open store page' }, secondary: null },
    { name: 'only a secondary', changes: { secondary: { type: 'store', target: '/s' } }, primary: null, secondary: { type: 'store', target: '/s', label: 'Open store page' } },
    { name: 'an action that gives nothing, and a secondary', changes: { action: { type: 'play', target: 'kw' }, secondary: { type: 'news', target: '/n' } }, primary: null, secondary: { type: 'news', target: '/n', label: 'Read the post' } },
    { name: 'neither', changes: {}, primary: null, secondary: null },
  ])('$name', ({ changes, primary, secondary }) => {
    expect(eventButtons({ id: 'e', ...changes }, player)).toEqual({ primary, secondary });
  });

  test('composeShow gives the events their buttons', () => {
    const feed = { version: 1, slides: [], events: [event('e1', { action: { type: 'store', target: '/store/boardroom-gambit' } })] };
    const { events } = composeShow(feed, {}, NOW, OFF);
    expect(events[0].primary).toEqual({ type: 'store', target: '/store/boardroom-gambit', label: 'Open store page' });
    expect(events[0].secondary).toBeNull();
  });
});
