import { expect, test } from 'vitest';
import { compareVersions, isNewer } from './versions.js';

test.each([
  { a: 'v1.2', b: '1.2.0', order: 0 },
  { a: '1.2.0', b: '1.2.0-preview.3', order: 1 },
  { a: '1.2.0-preview.10', b: '1.2.0-preview.9', order: 1 },
  { a: '1.2.0-2', b: '1.2.0-alpha', order: -1 },
  { a: '1.2.0+7', b: '1.2.0', order: 0 },
  { a: '1.2.3.9', b: '1.2.3', order: 0 },
  { a: 'vv2', b: '0', order: 0 },
  { a: '1.10.0', b: '1.9.0', order: 1 },
  { a: '2.10.4', b: '2.11.0', order: -1 },
  { a: ' 2.0.0 ', b: 'V2', order: 0 },
  { a: '1.2.0-alpha', b: '1.2.0-alpha.1', order: -1 },
  { a: '1.2.0-beta', b: '1.2.0-alpha', order: 1 },
  { a: '1.2.0-01', b: '1.2.0-1', order: 0 },
  { a: '1.2.0-99999999999999999999', b: '1.2.0-99999999999999999998', order: 1 },
  { a: '1.x.0', b: '1.0.0', order: 0 },
  { a: '1. 5', b: '1.5', order: 0 },
  { a: '-1.0.0', b: '0.0.0', order: -1 },
  { a: '', b: '0.0.0', order: 0 },
])('compareVersions("$a", "$b") is $order', ({ a, b, order }) => {
  expect(compareVersions(a, b)).toBe(order);
  expect(compareVersions(b, a)).toBe(-order || 0);
});

test.each([
  { a: '2.11.0', b: '2.10.4', newer: true },
  { a: '2.10.4', b: '2.11.0', newer: false },
  { a: '1.0.0', b: '1.0.0', newer: false },
  { a: '', b: '1.0.0', newer: false },
  { a: '1.0.0', b: '', newer: false },
  { a: null, b: '1.0.0', newer: false },
  { a: '1.0.0', b: undefined, newer: false },
])('isNewer("$a", "$b") is $newer', ({ a, b, newer }) => {
  expect(isNewer(a, b)).toBe(newer);
});
