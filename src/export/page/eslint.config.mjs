// The map page's script, checked by ESLint (tests/export/page_script_test.sh).
import js from "@eslint/js";

export default [
  js.configs.recommended,
  {
    files: ["page.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: {
        window: "readonly", document: "readonly", performance: "readonly",
        requestAnimationFrame: "readonly", setTimeout: "readonly", clearTimeout: "readonly",
        ImageData: "readonly", Image: "readonly", Math: "readonly", Number: "readonly",
        Float64Array: "readonly", Int32Array: "readonly", Uint32Array: "readonly",
        Uint8Array: "readonly", Uint8ClampedArray: "readonly", Uint16Array: "readonly",
        Set: "readonly", Map: "readonly", JSON: "readonly", TextEncoder: "readonly",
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
