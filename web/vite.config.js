import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const bridgeModule = fileURLToPath(new URL('./src/lib/native.js', import.meta.url));

// The four bridge chunks are part of the page whatever the screens call yet (the native side
// embeds them and lists their policy hashes), so the module that loads them is kept whole
// instead of being tree-shaken.
function keepBridge() {
  return {
    name: 'rozavudi-keep-bridge',
    transform(code, id) {
      if (id === bridgeModule) return { code, map: null, moduleSideEffects: 'no-treeshake' };
      return null;
    },
  };
}

export default defineConfig({
  base: './',
  esbuild: { jsx: 'automatic' },
  plugins: [keepBridge()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // No polyfill script and no <link rel="modulepreload">: the page has no inline script and
    // loads its bridge chunks only on first use.
    modulePreload: false,
  },
  server: { port: 1430, strictPort: true },
});
