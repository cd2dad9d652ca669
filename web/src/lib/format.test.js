import { describe, expect, test } from 'vitest';
import { formatBytes, formatEta, formatShortDate, formatSpeed } from './format.js';

describe('formatBytes', () => {
  test.each([
    { n: 0, text: '0 KB' },
    { n: 1, text: '1 KB' },
    { n: 512, text: '1 KB' },
    { n: 1536, text: '2 KB' },
    { n: 1048575, text: '1024 KB' },
    { n: 1048576, text: '1 MB' },
    { n: 220 * 1048576, text: '220 MB' },
    { n: 1073741824, text: '1.0 GB' },
    { n: 1.25 * 1073741824, text: '1.3 GB' },
    { n: -1, text: '-' },
    { n: Number.NaN, text: '-' },
    { n: Infinity, text: '-' },
    { n: null, text: '-' },
    { n: undefined, text: '-' },
    { n: '1024', text: '-' },
  ])('$n bytes read "$text"', ({ n, text }) => {
    expect(formatBytes(n)).toBe(text);
  });
});

describe('formatSpeed', () => {
  test.each([
    { n: 8.4 * 1048576, text: '8.4 MB/s' },
    { n: 1, text: '0.0 MB/s' },
    { n: 0, text: '-' },
    { n: -5, text: '-' },
    { n: null, text: '-' },
    { n: Number.NaN, text: '-' },
  ])('$n bytes a second read "$text"', ({ n, text }) => {
    expect(formatSpeed(n)).toBe(text);
  });
});

describe('formatEta', () => {
  test.each([
    { s: 0, text: '1 s' },
    { s: 0.2, text: '1 s' },
    { s: 12.5, text: '13 s' },
    { s: 59.4, text: '59 s' },
    { s: 60, text: '1 min' },
    { s: 150, text: '3 min' },
    { s: 3600, text: '1.0 h' },
    { s: 5400, text: '1.5 h' },
    { s: -1, text: '-' },
    { s: Infinity, text: '-' },
    { s: null, text: '-' },
  ])('$s seconds read "$text"', ({ s, text }) => {
    expect(formatEta(s)).toBe(text);
  });
});

describe('formatShortDate', () => {
  const now = Date.parse('2026-11-20T12:00:00Z');
  test.each([
    { name: 'a date of this year', value: '2026-11-12T05:07:02Z', text: 'Nov 12' },
    { name: 'a date of another year', value: '2025-01-03T00:00:00Z', text: 'Jan 3, 2025' },
    { name: 'the UTC day, not the local one', value: '2026-03-01T23:30:00-05:00', text: 'Mar 2' },
    { name: 'milliseconds', value: Date.parse('2026-07-04T10:00:00Z'), text: 'Jul 4' },
    { name: 'an empty text', value: '', text: '' },
    { name: 'nothing', value: null, text: '' },
    { name: 'no date', value: 'yesterday-ish', text: '' },
  ])('$name reads "$text"', ({ value, text }) => {
    expect(formatShortDate(value, now)).toBe(text);
  });
});
