import { defineConfig } from 'vite';

// The hosts come from the launcher's build settings (cmake/WebAssets.cmake passes them), so the
// page builds its addresses on the same hosts that the native URL policy accepts.
const platformHost = process.env.ROZAVUDI_PLATFORM_HOST || 'rozavudi.com';
const gameWebHost = process.env.ROZAVUDI_GAME_WEB_HOST || 'rarodaruruz.com';

export default defineConfig({
  base: './',
  define: {
    __ROZAVUDI_PLATFORM_HOST__: JSON.stringify(platformHost),
    __ROZAVUDI_GAME_WEB_HOST__: JSON.stringify(gameWebHost),
  },
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // No polyfill script and no <link rel="modulepreload">: the page has no inline script and
    // loads its bridge chunks only on first use.
    modulePreload: false,
  },
  server: { port: 1430, strictPort: true },
  test: {
    setupFiles: ['./test/setup.js'],
    // Limits for a test or hook that hangs, not speed goals: a loaded machine may take many
    // times longer than an idle one (see test/setup.js for the waits inside tests).
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
