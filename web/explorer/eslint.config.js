import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    files: ['src/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.browser },
    rules: {
      'no-restricted-properties': ['error',
        { property: 'innerHTML', message: 'input texts reach the page as text nodes only' },
        { property: 'outerHTML', message: 'input texts reach the page as text nodes only' },
        { property: 'insertAdjacentHTML', message: 'input texts reach the page as text nodes only' }],
      'no-restricted-globals': ['error', 'eval'],
      'no-implied-eval': 'error',
    },
  },
  {
    files: ['test/**/*.js', 'test/**/*.mjs'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
