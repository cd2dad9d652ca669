import { expect, test } from 'vitest';
import { mergeManifest, withEntry } from './release-maps.js';

test('the manifest replaces every release but those of account-gated games', () => {
  const current = { qhr: { version: '1' }, 'boardroom-gambit': { version: 'acct' } };
  const manifest = { qhr: { version: '2' }, 'tower-field': { version: 'manifest' }, 'vadu-zodid-desktop': { version: '3' } };
  expect(mergeManifest(current, manifest)).toEqual({ qhr: { version: '2' }, 'vadu-zodid-desktop': { version: '3' }, 'boardroom-gambit': { version: 'acct' } });
  expect(mergeManifest(current, null)).toEqual({ 'boardroom-gambit': { version: 'acct' } });
  expect(withEntry({ a: 1 }, 'a', null)).toEqual({});
  expect(withEntry({}, 'a', 2)).toEqual({ a: 2 });
});
