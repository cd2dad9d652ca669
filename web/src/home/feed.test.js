import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  accentClass,
  bundledArtKey,
  fallbackFeed,
  isFeedArt,
  isFeedDate,
  isFeedText,
  loadHomeFeed,
  readFeedAction,
  readFeedEvent,
  readFeedFocus,
  readFeedLink,
  readFeedSlide,
} from './feed.js';
import { feedCodeOf } from '../products/game-art.js';

const shell = vi.hoisted(() => ({ inside: false, invokeCommand: null }));
vi.mock('../bridge/calls.js', () => ({
  get isDesktopShell() {
    return shell.inside;
  },
  invokeCommand: (...args) => shell.invokeCommand(...args),
}));

describe('texts, dates and pictures', () => {
  test.each([
    { name: 'a plain text', value: 'Out now', limit: 28, ok: true },
    { name: 'exactly the limit', value: 'x'.repeat(10), limit: 10, ok: true },
    { name: 'one over the limit', value: 'x'.repeat(11), limit: 10, ok: false },
    { name: 'a character outside the BMP counting twice', value: `${'x'.repeat(9)}😀`, limit: 10, ok: false },
    { name: 'blanks only', value: '   ', limit: 10, ok: false },
    { name: 'an angle bracket', value: 'a <b>', limit: 10, ok: false },
    { name: 'a closing bracket', value: 'a > b', limit: 10, ok: false },
    { name: 'a number', value: 12, limit: 10, ok: false },
  ])('isFeedText: $name', ({ value, limit, ok }) => {
    expect(isFeedText(value, limit)).toBe(ok);
  });

  test.each([
    { value: '2026-11-13T00:00:00Z', ok: true },
    { value: '2026-11-13', ok: true },
    { value: 'November 13, 2026', ok: true },
    { value: '2026-13-01', ok: false },
    { value: 'soon', ok: false },
    { value: 1794528000000, ok: false },
  ])('isFeedDate($value) is $ok', ({ value, ok }) => {
    expect(isFeedDate(value)).toBe(ok);
  });

  test.each([
    { art: 'bundled', ok: true },
    { art: 'bundled:alpha', ok: true },
    { art: 'bundled:swd', ok: true },
    { art: 'bundled:kw', ok: false },
    { art: 'https://rozavudi.com/art/a.jpg', ok: true },
    { art: 'https://assets.rozavudi.com/art/a.jpg', ok: true },
    { art: 'https://ASSETS.Rozavudi.com/a.jpg', ok: true },
    { art: 'https://cdn.rozavudi.com/a.jpg', ok: false },
    { art: 'https://rozavudi.com.evil.test/a.jpg', ok: false },
    { art: 'http://rozavudi.com/a.jpg', ok: false },
    { art: 'https://user:pw@rozavudi.com/a.jpg', ok: false },
    { art: 'https://user@rozavudi.com/a.jpg', ok: false },
    { art: 'data:image/png;base64,AAAA', ok: false },
    { art: '/art/a.jpg', ok: false },
    { art: `https://rozavudi.com/${'a'.repeat(290)}`, ok: false },
  ])('isFeedArt($art) is $ok', ({ art, ok }) => {
    expect(isFeedArt(art)).toBe(ok);
  });

  test.each([
    { art: 'bundled', game: 'qhr', key: 'qhr' },
    { art: 'bundled', game: 'studio', key: 'alpha' },
    { art: 'bundled', game: 'kw', key: null },
    { art: 'bundled:lr', game: 'qhr', key: 'lr' },
    { art: 'https://rozavudi.com/a.jpg', game: 'qhr', key: null },
  ])('bundledArtKey($art, $game) is $key', ({ art, game, key }) => {
    expect(bundledArtKey(art, game)).toBe(key);
  });

  test('codes, products and accents', () => {
    expect(feedCodeOf('vadu-zodid')).toBe('lr');
    expect(feedCodeOf('ballotwright')).toBe('swd');
    expect(feedCodeOf('tower-field')).toBeNull();
    expect(accentClass('qhr')).toBe('qhrc');
    expect(accentClass('kw')).toBe('kwc');
    expect(accentClass(null)).toBe('bwc');
    expect(accentClass('studio')).toBe('bwc');
  });
});

describe('readFeedLink and readFeedAction', () => {
  test.each([
    { name: 'a store path', value: { type: 'store', target: '/store/vadu-zodid' }, link: { type: 'store', target: '/store/vadu-zodid' } },
    { name: 'a news path with a label', value: { type: 'news', target: '/news/a_b~c.d/', label: 'Read' }, link: { type: 'news', target: '/news/a_b~c.d/', label: 'Read' } },
    { name: 'a play code', value: { type: 'play', target: 'swd', label: 'Play free' }, link: { type: 'play', target: 'swd', label: 'Play free' } },
    { name: 'a label too long is dropped', value: { type: 'play', target: 'swd', label: 'x'.repeat(29) }, link: { type: 'play', target: 'swd' } },
    { name: 'unknown members are dropped', value: { type: 'update', target: 'qhr', extra: 1 }, link: { type: 'update', target: 'qhr' } },
    { name: 'a protocol-relative path', value: { type: 'store', target: '//evil.test/x' }, link: null },
    { name: 'a path with ..', value: { type: 'news', target: '/news/../admin' }, link: null },
    { name: 'a full address', value: { type: 'store', target: 'https://rozavudi.com/store' }, link: null },
    { name: 'a path with a query', value: { type: 'store', target: '/store?x=1' }, link: null },
    { name: 'a path without its slash', value: { type: 'store', target: 'store/x' }, link: null },
    { name: 'play of the studio', value: { type: 'play', target: 'studio' }, link: null },
    { name: 'play of a path', value: { type: 'play', target: '/store/x' }, link: null },
    { name: 'install of kw', value: { type: 'install', target: 'kw' }, link: { type: 'install', target: 'kw' } },
    { name: 'an unknown type', value: { type: 'open', target: '/x' }, link: null },
    { name: 'a type in another case', value: { type: 'Store', target: '/x' }, link: null },
    { name: 'an array', value: ['store', '/x'], link: null },
    { name: 'null', value: null, link: null },
  ])('readFeedLink: $name', ({ value, link }) => {
    expect(readFeedLink(value)).toEqual(link);
  });

  test('an action keeps a valid fallback and drops an invalid one', () => {
    const fallback = { type: 'store', target: '/store/boardroom-gambit', label: 'Get it' };
    expect(readFeedAction({ type: 'install', target: 'bg', fallback })).toEqual({ type: 'install', target: 'bg', fallback });
    expect(readFeedAction({ type: 'install', target: 'bg', fallback: { type: 'store', target: 'x' } })).toEqual({ type: 'install', target: 'bg' });
    expect(readFeedAction({ type: 'install', target: 'studio', fallback })).toBeNull();
  });

  test.each([
    { value: { x: 0, y: 100 }, focus: { x: 0, y: 100 } },
    { value: { x: 12.5, y: 40.25 }, focus: { x: 12.5, y: 40.25 } },
    { value: { x: -1, y: 50 }, focus: null },
    { value: { x: 50, y: 100.5 }, focus: null },
    { value: { x: '50', y: 50 }, focus: null },
    { value: { x: Number.NaN, y: 50 }, focus: null },
  ])('readFeedFocus($value)', ({ value, focus }) => {
    expect(readFeedFocus(value)).toEqual(focus);
  });
});

const slide = (changes = {}) => ({
  id: 's1',
  kind: 'release',
  game: 'qhr',
  headline: 'New map',
  line: 'A new map is out.',
  art: 'bundled',
  action: { type: 'play', target: 'qhr' },
  starts: '2026-01-01T00:00:00Z',
  ends: '2027-01-01T00:00:00Z',
  priority: 1,
  ...changes,
});

describe('readFeedSlide', () => {
  test('keeps the required members and the optional ones that pass', () => {
    const read = readFeedSlide(
      slide({ kicker: 'Out now', badge: '2.0', tile: 'New map', focus: { x: 10, y: 20 }, secondary: { type: 'news', target: '/news/x' }, replacedBy: 'e1', extra: 'dropped' }),
    );
    expect(read).toEqual({ ...slide(), kicker: 'Out now', badge: '2.0', tile: 'New map', focus: { x: 10, y: 20 }, secondary: { type: 'news', target: '/news/x' }, replacedBy: 'e1' });
  });

  test.each([
    { name: 'an optional member that fails is dropped', changes: { badge: 'x'.repeat(11), focus: { x: 200, y: 0 } }, kept: true },
    { name: 'a fractional priority', changes: { priority: 2.5 }, kept: true },
    { name: 'an update slide is read', changes: { kind: 'update' }, kept: true },
    { name: 'an unknown kind', changes: { kind: 'sale' }, kept: false },
    { name: 'an unknown game', changes: { game: 'xx' }, kept: false },
    { name: 'a headline of 71', changes: { headline: 'x'.repeat(71) }, kept: false },
    { name: 'a line with markup', changes: { line: 'a <i>b</i>' }, kept: false },
    { name: 'a foreign picture', changes: { art: 'https://elsewhere.test/a.jpg' }, kept: false },
    { name: 'an invalid action', changes: { action: { type: 'play', target: 'studio' } }, kept: false },
    { name: 'no action', changes: { action: undefined }, kept: false },
    { name: 'a start that names no real date', changes: { starts: '2026-13-01T00:00:00Z' }, kept: false },
    { name: 'a priority as text', changes: { priority: '1' }, kept: false },
    { name: 'an infinite priority', changes: { priority: Infinity }, kept: false },
    { name: 'an id of 81', changes: { id: 'x'.repeat(81) }, kept: false },
  ])('$name', ({ changes, kept }) => {
    expect(readFeedSlide(slide(changes)) !== null).toBe(kept);
  });
});

const event = (changes = {}) => ({
  id: 'e1',
  kind: 'offer',
  accent: 'bg',
  headline: 'Half price',
  line: 'This week only.',
  art: 'bundled:bg',
  startsAt: '2026-01-01T00:00:00Z',
  endsAt: '2027-01-01T00:00:00Z',
  ...changes,
});

describe('readFeedEvent', () => {
  test('keeps the required members, the target and the optional ones that pass', () => {
    const read = readFeedEvent(event({ target: '2026-12-01T00:00:00Z', kicker: 'Offer', action: { type: 'store', target: '/store/boardroom-gambit' }, focus: { x: 1, y: 2 }, extra: 1 }));
    expect(read).toEqual({ ...event(), target: '2026-12-01T00:00:00Z', kicker: 'Offer', action: { type: 'store', target: '/store/boardroom-gambit' }, focus: { x: 1, y: 2 } });
  });

  test.each([
    { name: 'a countdown with a target', changes: { kind: 'countdown', target: '2026-12-01T00:00:00Z' }, kept: true },
    { name: 'a countdown without a target', changes: { kind: 'countdown' }, kept: false },
    { name: 'an offer with a target that is no date', changes: { target: 'soon' }, kept: false },
    { name: 'an offer with a null target', changes: { target: null }, kept: false },
    { name: 'an accent that is no code', changes: { accent: 'blue' }, kept: false },
    { name: 'the studio as accent', changes: { accent: 'studio' }, kept: true },
    { name: 'an unknown kind', changes: { kind: 'sale' }, kept: false },
    { name: 'no end', changes: { endsAt: undefined }, kept: false },
    { name: 'an invalid action is dropped, the event kept', changes: { action: { type: 'store', target: 'x' } }, kept: true },
  ])('$name', ({ changes, kept }) => {
    expect(readFeedEvent(event(changes)) !== null).toBe(kept);
  });
});

describe('the fallback feed', () => {
  test('every slide passes the page\u2019s own reading', () => {
    expect(fallbackFeed.slides.map((entry) => readFeedSlide(entry)?.id)).toEqual([
      'fallback-bg-2-0',
      'fallback-swd-2-0',
      'fallback-lr-early-access',
      'fallback-studio-post',
    ]);
    expect(fallbackFeed.events).toEqual([]);
  });
});

describe('loadHomeFeed', () => {
  const live = { version: 1, slides: [slide()], events: [] };
  beforeEach(() => {
    shell.inside = false;
    shell.invokeCommand = vi.fn();
  });
  afterEach(() => vi.unstubAllGlobals());

  const fallback = { feed: fallbackFeed, live: false, failed: false };
  const failed = { feed: fallbackFeed, live: false, failed: true };
  test.each([
    { name: 'a usable feed', answer: live, result: { feed: live, live: true, failed: false } },
    { name: 'an empty slide list', answer: { version: 1, slides: [], events: [event()] }, result: fallback },
    { name: 'another version', answer: { version: 2, slides: [slide()] }, result: fallback },
    { name: 'the version as text', answer: { version: '1', slides: [slide()] }, result: fallback },
    { name: 'null', answer: null, result: fallback },
  ])('inside the shell: $name', async ({ answer, result }) => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => answer);
    expect(await loadHomeFeed()).toEqual(result);
    expect(shell.invokeCommand).toHaveBeenCalledWith('fetch_home_feed');
  });

  test('inside the shell a native failure gives the fallback feed, marked failed', async () => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => {
      throw new Error('Could not reach the home feed: Could not connect to server');
    });
    expect(await loadHomeFeed()).toEqual(failed);
  });

  test.each([
    { name: 'a success', response: { ok: true, json: async () => live }, result: { feed: live, live: true, failed: false } },
    { name: 'a success that is no feed', response: { ok: true, json: async () => ({ version: 2 }) }, result: fallback },
    { name: 'a non-success status', response: { ok: false, status: 500, json: async () => live }, result: failed },
    { name: 'a body that is not JSON', response: { ok: true, json: async () => { throw new SyntaxError('x'); } }, result: failed },
  ])('in a plain browser: $name', async ({ response, result }) => {
    const fetch = vi.fn(async () => response);
    vi.stubGlobal('fetch', fetch);
    expect(await loadHomeFeed()).toEqual(result);
    expect(fetch).toHaveBeenCalledWith('https://rozavudi.com/download/launcher/home.json');
  });
});
