// Runs the playground's module (zp5.js) under Node on each end-to-end case
// of tests/e2e/cases and compares the exit status, standard output, standard
// error, output name and output bytes with the case's expected files, byte
// for byte: the page must give what the native zp5 gives.
//
//   node e2e_cases.mjs <playground/zp5.js> <tests/e2e/cases>
//
// A case that lays out more than zp5.ini (setup.cmake) or that is bound to
// a platform has nothing to show in memory: it is listed as left out. The
// page's folder holds zp5.ini alone, so the cases of output names refused
// there (a missing folder, ".", a trailing slash) are run.
import { createRequire } from "node:module";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join, resolve } from "node:path";

const [modulePath, casesDir] = process.argv.slice(2);
if (!modulePath || !casesDir) {
  console.error("usage: node e2e_cases.mjs <zp5.js> <cases folder>");
  process.exit(2);
}

const createZp5Module = createRequire(import.meta.url)(resolve(modulePath));
const core = await createZp5Module();

function run(bytes) {
  const at = core._malloc(Math.max(bytes.length, 1));
  core.HEAPU8.set(bytes, at);
  const status = core._zp5_web_run(at, bytes.length);
  core._free(at);
  const part = (n) => Buffer.from(core.HEAPU8.slice(core._zp5_web_part(n),
                                                    core._zp5_web_part(n) + core._zp5_web_part_size(n)));
  return {
    status,
    wroteOutput: core._zp5_web_wrote_output() === 1,
    out: part(0), outName: part(1).toString("latin1"), stdout: part(2), stderr: part(3),
  };
}

const readOr = (path, fallback) => (existsSync(path) ? readFileSync(path) : fallback);

// Where two byte strings first differ, shown with a little context.
function difference(what, got, want) {
  if (got.equals(want)) {
    return null;
  }
  let at = 0;
  while (at < got.length && at < want.length && got[at] === want[at]) {
    ++at;
  }
  const show = (b) => JSON.stringify(b.subarray(Math.max(0, at - 24), at + 24).toString("latin1"));
  return `${what} differs at byte ${at} (${got.length} bytes, expected ${want.length}): ` +
         `got ${show(got)}, expected ${show(want)}`;
}

let passed = 0;
let failed = 0;
const leftOut = [];
for (const name of readdirSync(casesDir).sort()) {
  const dir = join(casesDir, name);
  if (!statSync(dir).isDirectory()) {
    continue;
  }
  const why = existsSync(join(dir, "setup.cmake")) ? "lays out more than zp5.ini" :
              existsSync(join(dir, "platforms")) ? "bound to a platform" :
              !existsSync(join(dir, "zp5.ini")) ? "has no zp5.ini" : null;
  if (why) {
    leftOut.push(`${name} (${why})`);
    continue;
  }
  const got = run(readFileSync(join(dir, "zp5.ini")));
  const problems = [];
  const wantStatus = Number(readFileSync(join(dir, "status"), "latin1").trim());
  if (got.status !== wantStatus) {
    problems.push(`status ${got.status}, expected ${wantStatus}`);
  }
  problems.push(difference("standard output", got.stdout, readOr(join(dir, "stdout"), Buffer.alloc(0))));
  problems.push(difference("standard error", got.stderr, readOr(join(dir, "stderr"), Buffer.alloc(0))));
  if (existsSync(join(dir, "out"))) {
    const wantName = readFileSync(join(dir, "outname"), "latin1").replace(/\r?\n$/, "");
    if (!got.wroteOutput || got.outName !== wantName) {
      problems.push(`output name ${got.wroteOutput ? JSON.stringify(got.outName) : "(none)"}, ` +
                    `expected ${JSON.stringify(wantName)}`);
    }
    problems.push(difference("output", got.out, readFileSync(join(dir, "out"))));
  } else if (got.wroteOutput) {
    problems.push(`wrote ${JSON.stringify(got.outName)}, expected no output`);
  }
  const found = problems.filter((p) => p !== null);
  if (found.length === 0) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAIL ${name}\n  ${found.join("\n  ")}`);
  }
}
console.log(`left out: ${leftOut.join(", ")}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
