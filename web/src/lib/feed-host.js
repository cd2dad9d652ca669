// The platform host, fixed at build time on the native side (ROZAVUDI_PLATFORM_HOST). The page's
// public requests, its site links and the feed's picture rule are all formed from it.
export const PLATFORM_HOST = 'rozavudi.com';

// path starts with "/".
export function onPlatformHost(path) {
  return `https://${PLATFORM_HOST}${path}`;
}
