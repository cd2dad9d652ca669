// Which picture a featured slide shows.

import { HERO_ART } from '../assets/index.js';
import { bundledArtKey } from './feed.js';
import { heroKeyOf, heroPicture } from '../products/game-art.js';
import { HERO_WIDTH, renditionSrcSet } from '../lib/renditions.js';

// failed: whether this slide's own picture has already failed to load once.
export function slidePicture(slide, failed) {
  const key = bundledArtKey(slide.art, slide.game);
  if (key) return heroPicture(key);
  if (slide.art === 'bundled' || failed) return heroPicture(heroKeyOf(slide.game)) ?? heroPicture('alpha');
  return slide.art;
}

export function focusPosition(focus) {
  return focus ? `${focus.x}% ${focus.y}%` : '62% 50%';
}

// The story covers a box at most 440 px high and at most 60 % of the window wide with a 2:1
// picture, which it then draws at most the larger of 880 px and 60vw wide. (The web view reads no
// max() in `sizes`: a media condition says the same.)
export const STORY_PICTURE_SIZES = '(min-width: 1467px) 60vw, 880px';
const STORY_COPY_WIDTHS = [640, 960, 1280, 1600, 1920];

// Smaller copies of a hero picture, which is the page's own; none for a feed's picture address.
export function storyPictureSet(picture) {
  return Object.values(HERO_ART).includes(picture) ? renditionSrcSet(picture, HERO_WIDTH, STORY_COPY_WIDTHS) : undefined;
}

// A tile's strip covers at most 90 px by about 100 px with a 2:1 picture, some 200 px wide: one of
// the page's own pictures (a hero or a product's), as a copy for the screen's pixel density.
export function tileBackground(picture) {
  return `image-set(url("${picture}?w=320") 1x, url("${picture}?w=640") 2x)`;
}
