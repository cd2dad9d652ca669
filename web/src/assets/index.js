// The page's embedded pictures, as the addresses the build gives them.
import heroAlpha from './hero-alpha.jpg';
import heroBg from './hero-bg.jpg';
import heroLr from './hero-lr.jpg';
import heroQhr from './hero-qhr.jpg';
import heroSwd from './hero-swd.jpg';
import bgGoods from './bg-goods.jpg';
import lrWorld from './lr-world.webp';
import qhrMap from './qhr-map.webp';
import swdNight from './swd-night.jpg';
import tfDowntown from './tf-downtown.jpg';

// Keyed by the home feed's picture keys; alpha is the studio's own and the last resort.
export const HERO_ART = Object.freeze({ qhr: heroQhr, bg: heroBg, lr: heroLr, swd: heroSwd, alpha: heroAlpha });

// Keyed by the product table's picture names.
export const PRODUCT_ART = Object.freeze({
  'qhr-map': qhrMap,
  'lr-world': lrWorld,
  'swd-night': swdNight,
  'bg-goods': bgGoods,
  'tf-downtown': tfDowntown,
});
