import { expect, test } from 'vitest';
import { playtimeText, summarizeNotes } from './texts.js';

test.each([
  { name: 'no playtime', playtime: null, text: '-' },
  { name: '59 seconds', playtime: { milliseconds: 59_000 }, text: '< 1 min' },
  { name: '1 minute', playtime: { milliseconds: 60_000 }, text: '1 min' },
  { name: '59 minutes 59 seconds', playtime: { milliseconds: 3_599_999 }, text: '59 min' },
  { name: '61 minutes', playtime: { milliseconds: 61 * 60_000 }, text: '1 hr 1 min' },
  { name: '120 minutes', playtime: { milliseconds: 120 * 60_000 }, text: '2 hr' },
  { name: '26 hours 5 minutes', playtime: { milliseconds: (26 * 60 + 5) * 60_000 + 30_000 }, text: '26 hr 5 min' },
])('playtimeText of $name is "$text"', ({ playtime, text }) => {
  expect(playtimeText(playtime)).toBe(text);
});

test.each([
  { name: 'a heading and the changelog footer', body: '## Changes\nFull changelog: https://x.test/compare', text: '' },
  { name: 'list items', body: '- Fixed the map\r\n* Faster saves\n  - Less memory', text: 'Fixed the map. Faster saves. Less memory' },
  { name: 'emphasis, code and links', body: "**Bold** fix for __save__ `code` in [the wiki](https://x.test/w)", text: 'Bold fix for save code in the wiki' },
  { name: 'sentences already ending in a full stop', body: 'Fixed a crash.\nImproved loading.', text: 'Fixed a crash. Improved loading.' },
  { name: 'the generated lines in any case', body: "What's Changed\n- One fix\nFULL CHANGELOG here", text: 'One fix' },
  { name: 'a dash without a blank stays', body: '-5% memory use', text: '-5% memory use' },
  { name: 'a heading after blanks', body: '   ### Notes\nOnly line', text: 'Only line' },
  { name: 'blank lines', body: '\n\nA\n\n\nB\n', text: 'A. B' },
])('summarizeNotes of $name', ({ body, text }) => {
  expect(summarizeNotes(body)).toBe(text);
});

test('summarizeNotes cuts a long summary to 219 characters and "..."', () => {
  const body = `${'word '.repeat(43)}and then some more words here`;
  const text = summarizeNotes(body);
  expect(text.endsWith('...')).toBe(true);
  expect(text.length).toBeLessThanOrEqual(222);
  expect(text.slice(0, -3)).toBe(body.slice(0, 219).trimEnd());
});

test('summarizeNotes keeps a summary of exactly 220 characters', () => {
  const body = 'x'.repeat(220);
  expect(summarizeNotes(body)).toBe(body);
});
