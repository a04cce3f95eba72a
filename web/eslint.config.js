// ESLint over the playground's JavaScript: the page's modules, its worker,
// the build scripts and the tests' module. Recommended rules and a few more;
// no rule is turned off for a whole file.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["node_modules/"] },
  js.configs.recommended,
  {
    rules: {
      "eqeqeq": "error",
      "no-var": "error",
      "prefer-const": "error",
      "no-shadow": "error",
      "no-unused-vars": ["error", { caughtErrors: "all" }],
      "curly": "error",
    },
  },
  {
    files: ["playground/src/**/*.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.browser } },
  },
  {
    // A worker's script, run after the module's glue, which defines createZp5Module.
    files: ["playground/worker.js"],
    languageOptions: { sourceType: "script",
                       globals: { ...globals.worker, createZp5Module: "readonly" } },
  },
  {
    files: ["playground/sw.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.serviceworker } },
  },
  {
    files: ["*.mjs", "*.js", "tests/*.mjs"],
    languageOptions: { sourceType: "module", globals: { ...globals.node } },
  },
];
