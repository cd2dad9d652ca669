// The home screen's lower sections: the games to jump back into, the newest release note of each
// game, and the account summary.

import { PURCHASES_UNCHECKED } from '../frame/purchases-unchecked.js';
import { initialOf } from '../lib/initial.js';
import { entitlementLabel } from '../products/catalog.js';

const DAY = 86_400_000;

const hasTime = (value) => typeof value === 'number' && value > 0;

// rows: the library rows (their `playtime` is the product's own entry in playtimes).
export function continueList(rows, installs, installDetails) {
  const tiles = [];
  for (const row of rows) {
    const desktopInstalled = row.desktop != null && row.installedVersion != null;
    const playedOnWeb = row.hasWeb && hasTime(row.playtime?.lastPlayedAt);
    if (!desktopInstalled && !playedOnWeb) continue;
    const detailsPlayed = row.desktop ? installDetails?.[row.desktop.id]?.lastPlayedAt : null;
    const playedAt = hasTime(row.playtime?.lastPlayedAt) ? row.playtime.lastPlayedAt : hasTime(detailsPlayed) ? detailsPlayed : null;
    const installedAt = (row.desktop && installs?.[row.desktop.id]?.installedAt) || 0;
    tiles.push({ row, playedAt, installedAt });
  }
  tiles.sort((a, b) => {
    if (a.playedAt !== null && b.playedAt !== null) return b.playedAt - a.playedAt;
    if (a.playedAt !== null || b.playedAt !== null) return a.playedAt !== null ? -1 : 1;
    return b.installedAt - a.installedAt;
  });
  return tiles.slice(0, 3);
}

function localMidnight(moment) {
  const date = new Date(moment);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

export function monthDay(moment) {
  return new Date(moment).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

// Counted in local calendar days; rounding absorbs the hour a daylight-saving change adds or takes.
export function relativeDay(playedAt, now) {
  const days = Math.round((localMidnight(now) - localMidnight(playedAt)) / DAY);
  if (days <= 0) return 'today';
  if (days === 1) return 'yesterday';
  if (days <= 6) return `${days} days ago`;
  return monthDay(playedAt);
}

// "v2.10.0" reads as "2.10", "v2.0.0" as "2.0".
export function versionTag(version) {
  return String(version ?? '')
    .replace(/^[vV]/, '')
    .replace(/\.0$/, '');
}

export function publishedDay(publishedAt) {
  if (typeof publishedAt !== 'string' || Number.isNaN(Date.parse(publishedAt))) return '';
  return monthDay(Date.parse(publishedAt));
}

const GENERATED_HEADING = /^(what's changed|whats changed|what's new|whats new|release notes|changelog|full changelog|new contributors)\b/i;
const UNSHOWABLE = ['`', '[', ']', '<', '>', 'http:', 'https:', '(#', '|'];

// One plain sentence from the top of a release note, or nothing when the note does not open
// with one (links, markup and tables read badly in a one-line summary).
export function noteSummary(body, limit = 110) {
  const line = String(body ?? '')
    .replaceAll('\r', '')
    .split('\n')
    .filter((text) => !/^\s*#/.test(text))
    .map((text) => text.replace(/^[>*\-\s]+/, '').replaceAll('**', '').replaceAll('__', '').trim())
    .find((text) => text !== '' && !GENERATED_HEADING.test(text));
  if (line === undefined) return '';
  const sentence = /^.*?[.!?](?=\s|$)/.exec(line)?.[0];
  if (!sentence || sentence.length < 12 || sentence.length > limit) return '';
  if (!/^[A-Z0-9]/.test(sentence) || UNSHOWABLE.some((fragment) => sentence.includes(fragment))) return '';
  return sentence;
}

function byDateThenId(a, b) {
  const first = Date.parse(a.publishedAt ?? '');
  const second = Date.parse(b.publishedAt ?? '');
  if (!Number.isNaN(first) && !Number.isNaN(second) && first !== second) return second - first;
  return a.id.localeCompare(b.id);
}

// patchNotes: product id to its notes, newest first. titles: product id to the title to show.
export function whatChanged(patchNotes, titles, limit = 5) {
  const entries = [];
  for (const [id, notes] of Object.entries(patchNotes ?? {})) {
    if (!Array.isArray(notes) || notes.length === 0) continue;
    const [note] = notes;
    entries.push({ id, title: titles[id] ?? id, version: note.version, publishedAt: note.publishedAt ?? null, summary: noteSummary(note.body) });
  }
  return entries.sort(byDateThenId).slice(0, limit);
}

// What "What changed" says when it has no note to show. That the games have published none can
// be said only once the release manifest, which names where their notes are, has answered and
// no notes request has failed since. manifest: manifestAnswer of the page state; notesFailed:
// some product's notes request failed with no answer since.
export function noNotesText(manifest, notesFailed) {
  if (manifest === 'failed' || notesFailed) return 'Could not load the release notes just now.';
  if (manifest === 'waiting') return 'Loading release notes...';
  return 'Release notes appear here once your games have published some.';
}

function ownedIds(entitlements) {
  return Object.entries(entitlements ?? {})
    .filter(([, value]) => value === 'owned')
    .map(([id]) => id);
}

// entitlements: the player's own, not those that free access opens. catalog: the catalogue or null.
// unchecked: nobody knows what the player owns (purchasesUnknown), so the card claims no purchase
// and no tier either way and offers to ask again.
export function accountSummary(name, catalog, entitlements, freeText, unchecked = false) {
  const letter = initialOf(name);
  if (unchecked) return { letter, name, access: PURCHASES_UNCHECKED, lines: freeText ? [freeText] : [], unchecked };
  const owned = ownedIds(entitlements);
  const matching = (catalog?.subscriptions ?? []).filter((tier) => tier.grants.length > 0 && tier.grants.every((id) => owned.includes(id)));
  const most = Math.max(0, ...matching.map((tier) => tier.grants.length));
  const tiers = matching.filter((tier) => tier.grants.length === most).map((tier) => tier.name);
  const lines = [];
  if (catalog && owned.length > 0) {
    const labels = owned.map((id) => entitlementLabel(id, catalog));
    lines.push(labels.length > 3 ? `${labels.slice(0, 3).join(', ')} and ${labels.length - 3} more` : labels.join(', '));
  } else {
    lines.push('No purchases yet. Free games are in the Library.');
  }
  if (freeText) lines.push(freeText);
  return {
    letter,
    name,
    access: tiers.length > 0 ? `Access matches ${tiers.join(' or ')}` : 'No backer tier on this account',
    lines,
    unchecked,
  };
}
