// Hosts the page builds addresses on. They match the native side's build settings; the native
// URL policy refuses any page outside them.
export const PLATFORM_HOST = 'rozavudi.com';
export const GAME_WEB_HOST = 'rarodaruruz.com';

// path begins with "/".
export function platformAddress(path) {
  return `https://${PLATFORM_HOST}${path}`;
}
