// What the home screen's show holds at a given moment: the slides and events chosen from the
// feed for this player, the buttons their actions become, and what a button does.

import { feedProductIds } from '../products/game-art.js';
import { readFeedEvent, readFeedSlide } from './feed.js';
import { platformAddress } from '../products/hosts.js';
import { NOW_PLAYING, OPENING } from '../products/rows.js';
import { freeAccessText } from '../state/free-access.js';

// rows: the library rows, and the rows of the games whose ownership could not be checked
// (ownershipUnknown). A code whose product has none of these rows has no entry.
export function playerState(rows) {
  const player = {};
  for (const [code, productId] of Object.entries(feedProductIds)) {
    const row = rows.find((candidate) => candidate.product.id === productId);
    if (!row) continue;
    const installed = row.installedVersion != null;
    const { kind } = row.action;
    const entry = {
      owned: row.owned,
      ownershipUnknown: row.ownershipUnknown === true,
      installed,
      updateAvailable: row.updateAvailable,
      playable: !row.actionDisabled && (kind === 'launch' || kind === 'web' || (kind === 'update' && installed)),
      installable: !row.actionDisabled && kind === 'install',
      launching: row.launching === true,
      // Its Play would start the desktop game that runs already.
      playing: row.playing === true && kind === 'launch',
      displayName: row.title,
    };
    if (row.latestVersion != null) entry.latestVersion = row.latestVersion;
    if (row.installedVersion != null) entry.installedVersion = row.installedVersion;
    player[code] = entry;
  }
  return player;
}

export function siteLink(link) {
  const news = link.type === 'news';
  return { type: news ? 'news' : 'store', target: link.target, label: link.label ?? (news ? 'Read the post' : 'Open store page') };
}

function playerButton(link, player) {
  const state = player[link.target];
  if (!state) return null;
  if (state.installed && state.updateAvailable) return { type: 'update', target: link.target, label: 'Update' };
  if (state.playable && state.launching) return { type: 'play', target: link.target, label: OPENING, disabled: true };
  if (state.playable && state.playing) return { type: 'play', target: link.target, label: NOW_PLAYING, disabled: true };
  if (state.playable) {
    return { type: 'play', target: link.target, label: (link.type === 'play' && link.label) || 'Play' };
  }
  if (!state.installed && state.installable) {
    return { type: 'install', target: link.target, label: (link.type === 'install' && link.label) || 'Install' };
  }
  return null;
}

const isSite = (link) => link.type === 'store' || link.type === 'news';

// A game link in a fallback or secondary place is resolved against the player like an action:
// taken as a site path it would name no page at all.
function linkButton(link, player) {
  return isSite(link) ? siteLink(link) : playerButton(link, player);
}

// The action's type does not decide the button: the player's state of the target game does. While
// nobody knows whether the player owns the game, its store page is offered without the feed's
// label, which may speak as if the player lacked it ("Get Boardroom Gambit").
export function resolveFeedAction(action, player) {
  if (!action) return null;
  if (isSite(action)) return siteLink(action);
  const button = playerButton(action, player);
  if (button) return button;
  if (!action.fallback) return null;
  const unknown = player[action.target]?.ownershipUnknown === true && action.fallback.type === 'store';
  return linkButton(unknown ? { type: 'store', target: action.fallback.target } : action.fallback, player);
}

// No second button that does the same as the first.
export function secondaryLink(primary, link, player = {}) {
  if (!link) return null;
  const button = linkButton(link, player);
  if (!button) return null;
  if (primary && button.type === primary.type && button.target === primary.target) return null;
  return button;
}

const isFeed = (feed, list) => feed != null && feed.version === 1 && Array.isArray(feed[list]);

function byTimeThenId(time) {
  return (a, b) => time(a) - time(b) || a.id.localeCompare(b.id);
}

// now: milliseconds since the epoch. freeAccess: the status itself (not the signed-in view).
export function selectEvents(feed, now, freeAccess) {
  if (!isFeed(feed, 'events')) return [];
  const taken = [];
  for (const entry of feed.events) {
    const event = readFeedEvent(entry);
    if (!event || taken.some((other) => other.id === event.id)) continue;
    if (Date.parse(event.startsAt) > now) continue;
    let end = Date.parse(event.endsAt);
    if (event.kind === 'free') {
      if (freeAccess?.on !== true) continue;
      // The platform's free period decides when a free event ends.
      const statusEnd = Date.parse(freeAccess.endsAt ?? '');
      if (!Number.isNaN(statusEnd)) end = statusEnd;
    }
    if (now >= end) continue;
    taken.push({ ...event, effectiveEndsAt: end });
  }
  return taken.sort(byTimeThenId((event) => Date.parse(event.startsAt))).slice(0, 2);
}

// shownEventIds: the events chosen for the same moment, whose replacedBy hides slides.
export function selectSlides(feed, player, now, freeInForce, shownEventIds = []) {
  if (!isFeed(feed, 'slides')) return [];
  const taken = [];
  for (const entry of feed.slides) {
    const slide = readFeedSlide(entry);
    if (!slide || slide.kind === 'update') continue;
    if (slide.kind === 'free' && !freeInForce) continue;
    if (!(Date.parse(slide.starts) <= now && now < Date.parse(slide.ends))) continue;
    if (slide.replacedBy !== undefined && shownEventIds.includes(slide.replacedBy)) continue;
    if (taken.some((other) => other.id === slide.id)) continue;
    const primary = resolveFeedAction(slide.action, player);
    if (!primary) continue;
    taken.push({ ...slide, primary, secondary: secondaryLink(primary, slide.secondary, player) });
  }
  return taken.sort((a, b) => a.priority - b.priority || a.id.localeCompare(b.id)).slice(0, 5);
}

const WEEKDAY = /\b(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)\b/;

// An event without an action may still offer its secondary link on its own.
export function eventButtons(event, player) {
  const primary = event.action ? resolveFeedAction(event.action, player) : null;
  return { primary, secondary: secondaryLink(primary, event.secondary, player) };
}

// Both choices for one moment, with the buttons of every entry. A free slide or event speaks of
// the current free period in the platform's own words; a tile naming a day would go stale when
// the period is extended.
export function composeShow(feed, player, now, freeAccess) {
  const freeText = freeAccessText(freeAccess, now);
  const chosen = selectEvents(feed, now, freeAccess);
  const events = chosen.map((event) => ({ ...event, ...eventButtons(event, player) }));
  const slides = selectSlides(feed, player, now, freeText !== null, events.map((event) => event.id));
  if (freeText === null) return { slides, events };
  const freeLine = (entry) => (entry.kind === 'free' ? { ...entry, line: `${freeText}.` } : entry);
  return {
    slides: slides.map((slide) => {
      const shown = freeLine(slide);
      return slide.kind === 'free' && slide.tile !== undefined && WEEKDAY.test(slide.tile) ? { ...shown, tile: 'Everything is free' } : shown;
    }),
    events: events.map(freeLine),
  };
}

// rows: the product rows. A site button opens the platform's page without a toast; a game
// button runs the primary action of the game's row, whatever the button's own type.
export function runFeedAction(button, { rows, runPrimaryAction, openUrl }) {
  if (!button || button.disabled) return;
  if (isSite(button)) {
    openUrl(platformAddress(button.target));
    return;
  }
  const productId = feedProductIds[button.target];
  const row = productId ? rows.find((candidate) => candidate.product.id === productId) : undefined;
  if (row) runPrimaryAction(row);
}
