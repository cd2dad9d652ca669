// Which picture a featured slide shows.

import { bundledArtKey, heroKeyOf } from '../../lib/feed.js';
import { heroPicture } from '../../lib/feed-art.js';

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
