// The page's linter: the React hooks rules, with useLatestLoad checked as the effect it runs (its
// inputs are the effect's dependencies); ESLint's recommended rules, with a name used as a JSX tag
// counted as used; and the page's folders, which import only downward (see `layers` below).
import js from '@eslint/js';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

// The page's folders under src/. An area holds its hook, its loads, its rules and its screens; a
// shared folder holds what every area uses. App.jsx and MainScreen.jsx, which wire the areas
// together, sit above both.
const AREAS = ['account', 'downloads', 'home', 'library', 'self-update', 'store'];
const SHARED = ['assets', 'bridge', 'frame', 'lib', 'loads', 'products', 'state'];

// An import of one of `folders`, written as the page writes its imports (a relative path).
const importOf = (folders) => `(^|/)(${folders.join('|')})/`;

// A shared folder imports no area, and an area no other area: what two areas both need lives in
// a shared folder.
const layers = [
  {
    files: SHARED.map((folder) => `src/${folder}/**`),
    rules: {
      'no-restricted-imports': ['error', { patterns: [{ regex: importOf(AREAS), message: 'A shared folder imports no area: move what it needs to a shared folder.' }] }],
    },
  },
  ...AREAS.map((area) => ({
    files: [`src/${area}/**`],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: importOf(AREAS.filter((other) => other !== area)),
              message: 'An area imports no other area: what both need goes to a shared folder, what one passes the other goes through App.',
            },
          ],
        },
      ],
    },
  })),
];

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
  ...layers,
  {
    files: ['scripts/**', '*.config.js'],
    languageOptions: { globals: globals.node },
  },
];
