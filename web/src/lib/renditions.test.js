import { expect, test } from 'vitest';
import { renditionSrcSet } from './renditions.js';

test.each([
  {
    name: 'smaller copies first, then the picture itself',
    widths: [640, 960],
    set: './assets/hero.jpg?w=640 640w, ./assets/hero.jpg?w=960 960w, ./assets/hero.jpg 2400w',
  },
  { name: 'no copy as wide as the picture', widths: [960, 2400, 3000], set: './assets/hero.jpg?w=960 960w, ./assets/hero.jpg 2400w' },
  { name: 'only the picture without copies', widths: [], set: './assets/hero.jpg 2400w' },
])('$name', ({ widths, set }) => {
  expect(renditionSrcSet('./assets/hero.jpg', 2400, widths)).toBe(set);
});
