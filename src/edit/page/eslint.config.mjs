// The workbench page's script, checked by ESLint (tests/export/page_script_test.sh).
import js from "@eslint/js";

export default [
  js.configs.recommended,
  {
    files: ["edit.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: {
        window: "readonly", document: "readonly", location: "readonly", fetch: "readonly",
        URL: "readonly", Image: "readonly", Event: "readonly", Promise: "readonly",
        TextEncoder: "readonly", JSON: "readonly", Math: "readonly", Number: "readonly",
        Set: "readonly", String: "readonly", decodeURIComponent: "readonly",
        performance: "readonly", Uint8Array: "readonly",
      },
    },
    rules: {
      // The page is one function around its parts, which stay short.
      "max-lines-per-function": ["error", { max: 60, skipBlankLines: true, skipComments: true, IIFEs: false }],
      "no-var": "error",
      "prefer-const": "error",
      eqeqeq: "error",
    },
  },
];
