// The page's linter: the React hooks rules, with useLatestLoad checked as the effect it runs (its
// inputs are the effect's dependencies); ESLint's recommended rules, with a name used as a JSX tag
// counted as used; and the page's folders, which import only downward (see `layers` below).
import { fileURLToPath } from 'node:url';
import js from '@eslint/js';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import { folderLayers } from './lint/folder-layers.js';

// The page's folders under src/. An area holds its hook, its loads, its rules and its screens; a
// shared folder holds what every area uses. The modules directly in src/ (App.jsx and
// MainScreen.jsx, which wire the areas together, and the entry that mounts them) sit above both.
// lint/folder-layers.js holds every import (`import`, `export ... from`, `import()`,
// `import.meta.glob`) to this, with paths resolved as Vite resolves them (those starting with "/"
// from this folder, Vite's root): an area imports no other area and no module of src/ itself; a
// shared folder imports no area and only the shared folders below it, in this order from the
// bottom.
const PROJECT = fileURLToPath(new URL('.', import.meta.url));
const SRC = fileURLToPath(new URL('./src', import.meta.url));
const TOP = ['App.jsx', 'MainScreen.jsx', 'main.jsx', 'mount.jsx'];
const AREAS = ['account', 'downloads', 'home', 'library', 'self-update', 'store'];
const SHARED = ['lib', 'assets', 'bridge', 'loads', 'products', 'state', 'frame'];

const layers = {
  files: ['src/**/*.{js,jsx,mjs}'],
  plugins: { page: { rules: { 'folder-layers': folderLayers } } },
  rules: {
    'page/folder-layers': ['error', { root: SRC, projectRoot: PROJECT, top: TOP, areas: AREAS, shared: SHARED }],
  },
};

export default [
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  {
    files: ['**/*.{js,jsx,mjs}'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
      globals: {
        ...globals.browser,
        // Vite's `define` writes the hosts from the build settings in their place.
        __ROZAVUDI_PLATFORM_HOST__: 'readonly',
        __ROZAVUDI_GAME_WEB_HOST__: 'readonly',
      },
    },
    plugins: { react, 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': ['error', { additionalHooks: '(useLatestLoad)' }],
      // ESLint alone does not see a name used only as a JSX tag (<Toast />).
      'react/jsx-uses-vars': 'error',
      // `const { [id]: removed, ...rest } = map` is how the page drops a key.
      'no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
  },
  layers,
  {
    files: ['scripts/**', 'lint/**', '*.config.js'],
    languageOptions: { globals: globals.node },
  },
];
