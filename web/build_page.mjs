// build_page.mjs: bundles the playground's modules (web/playground/src/)
// with CodeMirror into one app.js with esbuild, and writes the data the page
// would otherwise read at run time: the examples' configurations and, from
// zp5-check's manual page, each code's paragraph of its FINDINGS section as
// plain text (the page holds no roff reader).
//
//   node build_page.mjs --man <man/zp5-check.1> --examples <examples folder>
//                       --version <version> --out <build>/playground/app.js
//                       [--paragraphs <file.json>]
import { readFileSync, readdirSync, existsSync, writeFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";
import { codeParagraphs } from "./man_paragraphs.mjs";

const here = dirname(fileURLToPath(import.meta.url));

function options(argv) {
  const got = {};
  for (let i = 2; i < argv.length; i += 2) {
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) {
      throw new Error(`usage: node build_page.mjs --man M --examples D --version V --out F (at ${argv[i]})`);
    }
    got[argv[i].slice(2)] = argv[i + 1];
  }
  for (const need of ["man", "examples", "version", "out"]) {
    if (!(need in got)) {
      throw new Error(`build_page.mjs: --${need} is missing`);
    }
  }
  return got;
}

function examples(folder) {
  const found = {};
  for (const name of readdirSync(folder).sort()) {
    const ini = join(folder, name, "zp5.ini");
    if (existsSync(ini)) {
      found[name] = readFileSync(ini, "utf8");
    }
  }
  return found;
}

const args = options(process.argv);
const paragraphs = codeParagraphs(readFileSync(args.man, "utf8"));
if (args.paragraphs) {
  writeFileSync(args.paragraphs, JSON.stringify(Object.fromEntries(paragraphs), null, 1) + "\n");
}
const data = {
  "zp5:examples": `export const EXAMPLES = ${JSON.stringify(examples(args.examples))};`,
  "zp5:codes": `export const PARAGRAPHS = ${JSON.stringify(Object.fromEntries(paragraphs))};`,
  "zp5:version": `export const VERSION = ${JSON.stringify(args.version)};`,
};

await build({
  entryPoints: [join(here, "playground", "src", "main.js")],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2020",
  legalComments: "none",
  outfile: args.out,
  logLevel: "warning",
  plugins: [{
    name: "zp5-data",
    setup(b) {
      b.onResolve({ filter: /^zp5:/ }, (a) => ({ path: a.path, namespace: "zp5-data" }));
      b.onLoad({ filter: /.*/, namespace: "zp5-data" }, (a) => ({ contents: data[a.path], loader: "js" }));
    },
  }],
});
