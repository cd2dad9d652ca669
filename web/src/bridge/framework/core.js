// Command invocation. Loaded on first use by src/bridge/calls.js; it reads the bridge object that
// the native side injects at document start. Each chunk reads the global itself rather than
// sharing a helper module, so that the build never grows a fifth, shared chunk.

export async function invoke(cmd, args = {}) {
  return window.__ROZAVUDI__.invoke(cmd, args ?? {});
}
