// The page's own reading of the home feed. The native command already validates the document;
// the page reads it again whatever its source (the native reply, the public address in a plain
// browser, or the built-in fallback), so that nothing it shows has skipped these rules.

import { invokeCommand, isDesktopShell } from '../bridge/calls.js';
import { isMap } from '../lib/is-map.js';
import { PLATFORM_HOST, platformAddress } from '../products/hosts.js';
import { HERO_KEYS, heroKeyOf } from '../products/game-art.js';

export const FEED_CODES = ['qhr', 'bg', 'lr', 'swd', 'kw', 'studio'];

export const feedGameNames = {
  qhr: 'Rarod Aruruz',
  bg: 'Boardroom Gambit',
  lr: 'Long Reign',
  swd: 'Swing District',
  kw: 'KilnWorks',
  studio: 'Rozavudi Games',
};

const ACCENTED_CODES = ['qhr', 'bg', 'lr', 'swd', 'kw'];

// The studio and a missing code take the brass accent.
export function accentClass(code) {
  return ACCENTED_CODES.includes(code) ? `${code}c` : 'bwc';
}

// "bundled" names the slide's own game; "bundled:<key>" a picture; anything else is an address.
export function bundledArtKey(art, game) {
  if (art === 'bundled') return heroKeyOf(game);
  if (typeof art === 'string' && art.startsWith('bundled:')) {
    const key = art.slice('bundled:'.length);
    return HERO_KEYS.includes(key) ? key : null;
  }
  return null;
}

// Lengths are UTF-16 code units, as the string reports them. Angle brackets are refused so that
// no feed text can pass for markup wherever it ends up.
export function isFeedText(value, limit) {
  return typeof value === 'string' && value.trim() !== '' && value.length <= limit && !/[<>]/.test(value);
}

export function isFeedDate(value) {
  return typeof value === 'string' && !Number.isNaN(Date.parse(value));
}

// Pictures come from the page itself or from the platform's own hosts only.
export function isFeedArt(art) {
  if (!isFeedText(art, 300)) return false;
  if (art === 'bundled' || bundledArtKey(art, null)) return true;
  let address;
  try {
    address = new URL(art);
  } catch {
    return false;
  }
  return (
    address.protocol === 'https:' &&
    address.username === '' &&
    address.password === '' &&
    (address.hostname === PLATFORM_HOST || address.hostname === `assets.${PLATFORM_HOST}`)
  );
}

const LINK_TYPES = ['install', 'update', 'play', 'store', 'news'];
const SITE_PATH = /^\/[A-Za-z0-9\-._~/]*$/;

function isSiteTarget(target) {
  return SITE_PATH.test(target) && !target.startsWith('//') && !target.includes('..');
}

export function readFeedLink(value) {
  if (!isMap(value) || !LINK_TYPES.includes(value.type) || !isFeedText(value.target, 200)) return null;
  const site = value.type === 'store' || value.type === 'news';
  if (site ? !isSiteTarget(value.target) : !FEED_CODES.includes(value.target) || value.target === 'studio') return null;
  const link = { type: value.type, target: value.target };
  if (isFeedText(value.label, 28)) link.label = value.label;
  return link;
}

export function readFeedAction(value) {
  const action = readFeedLink(value);
  if (!action) return null;
  const fallback = readFeedLink(value.fallback);
  if (fallback) action.fallback = fallback;
  return action;
}

function isPercent(value) {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 100;
}

export function readFeedFocus(value) {
  if (!isMap(value) || !isPercent(value.x) || !isPercent(value.y)) return null;
  return { x: value.x, y: value.y };
}

// Copies the optional members that pass their rule; a member that fails is dropped, not the entry.
function keepOptional(entry, value, readers) {
  for (const [name, read] of Object.entries(readers)) {
    const kept = read(value[name]);
    if (kept !== null && kept !== undefined) entry[name] = kept;
  }
  return entry;
}

const textOf = (limit) => (value) => (isFeedText(value, limit) ? value : null);

const SLIDE_KINDS = ['release', 'update', 'free', 'pack', 'news'];

export function readFeedSlide(value) {
  if (!isMap(value)) return null;
  const valid =
    isFeedText(value.id, 80) &&
    SLIDE_KINDS.includes(value.kind) &&
    FEED_CODES.includes(value.game) &&
    isFeedText(value.headline, 70) &&
    isFeedText(value.line, 130) &&
    isFeedArt(value.art) &&
    isFeedDate(value.starts) &&
    isFeedDate(value.ends) &&
    typeof value.priority === 'number' &&
    Number.isFinite(value.priority);
  const action = valid ? readFeedAction(value.action) : null;
  if (!action) return null;
  const slide = {
    id: value.id,
    kind: value.kind,
    game: value.game,
    headline: value.headline,
    line: value.line,
    art: value.art,
    action,
    starts: value.starts,
    ends: value.ends,
    priority: value.priority,
  };
  return keepOptional(slide, value, {
    kicker: textOf(28),
    badge: textOf(10),
    tile: textOf(44),
    focus: readFeedFocus,
    secondary: readFeedLink,
    replacedBy: textOf(80),
  });
}

const EVENT_KINDS = ['countdown', 'offer', 'free'];

export function readFeedEvent(value) {
  if (!isMap(value)) return null;
  const valid =
    isFeedText(value.id, 80) &&
    EVENT_KINDS.includes(value.kind) &&
    isFeedText(value.accent, 16) &&
    FEED_CODES.includes(value.accent) &&
    isFeedText(value.headline, 70) &&
    isFeedText(value.line, 130) &&
    isFeedArt(value.art) &&
    isFeedDate(value.startsAt) &&
    isFeedDate(value.endsAt);
  if (!valid) return null;
  // A target given in any form must be a date; a countdown needs one.
  const hasTarget = Object.hasOwn(value, 'target');
  if (hasTarget ? !isFeedDate(value.target) : value.kind === 'countdown') return null;
  const event = {
    id: value.id,
    kind: value.kind,
    accent: value.accent,
    headline: value.headline,
    line: value.line,
    art: value.art,
    startsAt: value.startsAt,
    endsAt: value.endsAt,
  };
  if (hasTarget) event.target = value.target;
  return keepOptional(event, value, {
    kicker: textOf(28),
    action: readFeedAction,
    secondary: readFeedLink,
    focus: readFeedFocus,
  });
}

const FALLBACK_WINDOW = { art: 'bundled', starts: '2026-11-13T00:00:00Z', ends: '2027-03-01T00:00:00Z' };

// Shown when the live feed is missing or unusable; it is dated like a live feed, so outside its
// window it shows nothing.
export const fallbackFeed = Object.freeze({
  version: 1,
  slides: [
    {
      id: 'fallback-bg-2-0',
      kind: 'release',
      game: 'bg',
      badge: '2.0',
      kicker: 'Out now',
      headline: 'Stalwarts',
      line: '3D city maps, plant models and live goods markets. $14.99, or included with Backer+.',
      tile: 'Stalwarts',
      action: {
        type: 'install',
        target: 'bg',
        label: 'Install',
        fallback: { type: 'store', target: '/store/boardroom-gambit', label: 'Get Boardroom Gambit' },
      },
      priority: 10,
      ...FALLBACK_WINDOW,
    },
    {
      id: 'fallback-swd-2-0',
      kind: 'release',
      game: 'swd',
      badge: '2.0',
      kicker: 'Out now',
      headline: '121 elections in 14 countries',
      line: 'Run a real campaign, turn by turn. The base game is free.',
      tile: '121 elections, 14 countries',
      action: { type: 'play', target: 'swd', label: 'Play free', fallback: { type: 'store', target: '/store/revaz-avovuvod' } },
      priority: 20,
      ...FALLBACK_WINDOW,
    },
    {
      id: 'fallback-lr-early-access',
      kind: 'news',
      game: 'lr',
      kicker: 'Early access',
      headline: 'Free in your browser',
      line: 'Take a nation from 1700 to 1945. The desktop app is in progress.',
      tile: 'Early access, free in your browser',
      action: { type: 'play', target: 'lr', label: 'Play free', fallback: { type: 'store', target: '/store/vadu-zodid' } },
      priority: 30,
      ...FALLBACK_WINDOW,
    },
    {
      id: 'fallback-studio-post',
      kind: 'news',
      game: 'studio',
      kicker: 'Studio news',
      headline: 'State of the game, November 2026',
      line: 'Where each of our games stands, from the studio.',
      tile: 'State of the game, November 2026',
      action: { type: 'news', target: '/news/state-of-the-game-november-2026/', label: 'Read the post' },
      priority: 40,
      ...FALLBACK_WINDOW,
    },
  ],
  events: [],
});

async function fetchHomeFeed() {
  if (isDesktopShell) return invokeCommand('fetch_home_feed');
  const response = await fetch(platformAddress('/download/launcher/home.json'));
  if (!response.ok) throw new Error(`The home feed returned ${response.status}`);
  return response.json();
}

function isUsableFeed(value) {
  return isMap(value) && value.version === 1 && Array.isArray(value.slides) && value.slides.length > 0;
}

// Never fails and never shows an error: a missing or unusable feed gives the fallback feed.
// `failed` tells a feed that could not be had (the page keeps the one it shows) from an answer
// that cannot be shown.
export async function loadHomeFeed() {
  let answer;
  try {
    answer = await fetchHomeFeed();
  } catch {
    return { feed: fallbackFeed, live: false, failed: true };
  }
  if (isUsableFeed(answer)) return { feed: answer, live: true, failed: false };
  return { feed: fallbackFeed, live: false, failed: false };
}
