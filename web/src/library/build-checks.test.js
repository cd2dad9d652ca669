import { expect, test } from 'vitest';
import { checkFailureText } from './build-checks.js';

// The toast can come long after the click, on another game's page: it names the game checked.
test.each([
  { id: 'boardroom-gambit', text: 'Could not check builds of Boardroom Gambit: The Rozavudi platform returned 500 Internal Server Error.' },
  { id: 'qhr', text: 'Could not check builds of Rarod Aruruz: The Rozavudi platform returned 500 Internal Server Error.' },
  // A desktop app goes by the game whose page it belongs to.
  { id: 'vadu-zodid-desktop', text: 'Could not check builds of Long Reign: The Rozavudi platform returned 500 Internal Server Error.' },
  { id: 'unknown-game', text: 'Could not check builds of unknown-game: The Rozavudi platform returned 500 Internal Server Error.' },
])('the failure of $id names its game', ({ id, text }) => {
  expect(checkFailureText(id, 'The Rozavudi platform returned 500 Internal Server Error.')).toBe(text);
});
