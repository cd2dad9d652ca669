import { describe, expect, test } from 'vitest';
import { achievementsCommand, achievementsCount, achievementsStatusText, activityEnabled, earnedText, orderedAchievements } from './activity.js';

const answer = (status, achievements = []) => ({ status, achievements });
const a = (id, earnedAt = null) => ({ id, name: id, description: '', earnedAt });

describe('achievementsStatusText', () => {
  const base = { inShell: true, productId: 'tower-field', signedIn: true, failed: false, answer: answer('local', [a('x')]) };
  test.each([
    { name: 'outside the shell', changes: { inShell: false, failed: true }, text: 'Available in the desktop launcher.' },
    { name: 'qhr signed out', changes: { productId: 'qhr', signedIn: false, failed: true }, text: 'Sign in with your linked account to sync Rarod Aruruz achievements.' },
    { name: 'a failure after an answer', changes: { failed: true }, text: 'Couldn’t refresh. Showing the last successful sync.' },
    { name: 'a failure before any answer', changes: { failed: true, answer: null }, text: 'Couldn’t load achievements. Try refreshing.' },
    { name: 'no answer yet', changes: { answer: null }, text: 'Loading achievements…' },
    { name: 'pending', changes: { answer: answer('pending') }, text: 'Rarod Aruruz achievement sync is rolling out.' },
    { name: 'unlinked', changes: { answer: answer('unlinked') }, text: 'Sign in with Rarod Aruruz to sync your game achievements.' },
    { name: 'expired', changes: { answer: answer('expired') }, text: 'Your session has expired. Sign in again to sync.' },
    { name: 'unsupported', changes: { answer: answer('unsupported') }, text: 'This game hasn’t connected achievements yet.' },
    { name: 'an empty local list', changes: { answer: answer('local') }, text: 'No achievements earned yet.' },
    { name: 'a list', changes: {}, text: null },
    { name: 'a status named like an object member', changes: { answer: answer('toString', [a('x')]) }, text: null },
    { name: 'a local game signed out', changes: { signedIn: false }, text: null },
  ])('$name', ({ changes, text }) => {
    expect(achievementsStatusText({ ...base, ...changes })).toBe(text);
  });
});

test.each([
  { inShell: true, productId: 'qhr', signedIn: true, enabled: true },
  { inShell: true, productId: 'qhr', signedIn: false, enabled: false },
  { inShell: true, productId: 'tower-field', signedIn: false, enabled: true },
  { inShell: false, productId: 'tower-field', signedIn: true, enabled: false },
])('activityEnabled for $productId (shell $inShell, signed in $signedIn) is $enabled', ({ enabled, ...inputs }) => {
  expect(activityEnabled(inputs)).toBe(enabled);
});

test('each product asks its own command', () => {
  expect(achievementsCommand('qhr')).toEqual(['qhr_achievements', {}]);
  expect(achievementsCommand('vadu-zodid')).toEqual(['local_achievements', { productId: 'vadu-zodid' }]);
});

test('earned achievements come first, otherwise in the answer\u2019s order, and are counted per product', () => {
  const list = [a('one'), a('two', '2026-11-02T10:00:00Z'), a('three')];
  expect(orderedAchievements(list).map((x) => x.id)).toEqual(['two', 'one', 'three']);
  expect(achievementsCount('tower-field', list)).toBe('1 / 3');
  expect(achievementsCount('qhr', list)).toBe('1 earned');
  expect(achievementsCount('qhr', [])).toBe('');
});

test.each([
  { earnedAt: null, text: 'Locked' },
  { earnedAt: 'sometime', text: 'Earned' },
  { earnedAt: '2026-11-02T10:00:00Z', text: new Date('2026-11-02T10:00:00Z').toLocaleDateString() },
])('earnedText($earnedAt) is $text', ({ earnedAt, text }) => {
  expect(earnedText(a('x', earnedAt))).toBe(text);
});
