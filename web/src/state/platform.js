// The system the page runs on, read once from the user agent: it picks executables, artifact
// keys and installable package kinds.
export function detectPlatform(userAgent = globalThis.navigator?.userAgent ?? '') {
  if (/android/i.test(userAgent)) return 'android';
  if (/windows/i.test(userAgent)) return 'windows';
  if (/mac os x|macintosh/i.test(userAgent)) return 'macos';
  if (/linux|x11/i.test(userAgent)) return 'linux';
  return 'browser';
}
