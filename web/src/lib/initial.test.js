import { expect, test } from 'vitest';
import { initialOf } from './initial.js';

test.each([
  { name: 'mara', initial: 'M' },
  { name: 'élise', initial: 'É' },
  // "e" followed by a combining acute accent.
  { name: 'e\u0301lise', initial: 'E\u0301' },
  { name: '\u{1F3AE}gamer', initial: '\u{1F3AE}' },
  { name: '\u{1F44D}\u{1F3FD}ok', initial: '\u{1F44D}\u{1F3FD}' },
  { name: '\u{1F469}\u200D\u{1F4BB}dev', initial: '\u{1F469}\u200D\u{1F4BB}' },
  { name: '\u{1F1F8}\u{1F1EA}se', initial: '\u{1F1F8}\u{1F1EA}' },
  { name: '', initial: '' },
  { name: null, initial: '' },
])('the initial of $name is $initial', ({ name, initial }) => {
  expect(initialOf(name)).toBe(initial);
});
