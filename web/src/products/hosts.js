// Hosts the page builds addresses on: the launcher's build settings, put in by the build
// (vite.config.js). The native URL policy refuses any page outside them.
export const PLATFORM_HOST = __ROZAVUDI_PLATFORM_HOST__;
export const GAME_WEB_HOST = __ROZAVUDI_GAME_WEB_HOST__;

// path begins with "/".
export function platformAddress(path) {
  return `https://${PLATFORM_HOST}${path}`;
}
