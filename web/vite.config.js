import { defineConfig } from 'vite';

export default defineConfig({
  base: './',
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
});
