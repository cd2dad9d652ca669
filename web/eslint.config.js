// The page's linter: the React hooks rules, with useLatestLoad checked as the effect it runs (its
// inputs are the effect's dependencies), and ESLint's recommended rules.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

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
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': ['error', { additionalHooks: '(useLatestLoad)' }],
      // `const { [id]: removed, ...rest } = map` is how the page drops a key.
      'no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
  },
  {
    // ESLint 9 does not see a name used only as a JSX tag, so a capitalised name (a component) is
    // left out of the check; every other unused name is still found.
    files: ['**/*.jsx'],
    rules: { 'no-unused-vars': ['error', { ignoreRestSiblings: true, varsIgnorePattern: '^[A-Z]' }] },
  },
  {
    files: ['scripts/**', '*.config.js'],
    languageOptions: { globals: globals.node },
  },
];
