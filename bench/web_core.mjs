// The playground's module (zp5.js) under Node, timed over configuration
// files as bench/web_core_native.cpp times the same entry compiled natively:
// the same warm-up, samples, hash and output line, so that bench/web_core
// can compare the two. Only the call of _zp5_web_run is timed; the bytes are
// copied into the module's memory once.
//
//   node bench/web_core.mjs <zp5.js> [--samples N] FILE...
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

const PART_COUNT = 7;  // the parts _zp5_web_part numbers
const SAMPLE_MS = 20;  // a sample repeats the call for at least this long
const WARM_UP_MS = 200;  // calls made before the samples

const args = process.argv.slice(2);
const modulePath = args.shift();
let samples = 5;
const files = [];
while (args.length > 0) {
  const arg = args.shift();
  if (arg === "--samples" && args.length > 0) {
    samples = Number(args.shift());
  } else {
    files.push(arg);
  }
}
if (!modulePath || files.length === 0 || !(samples >= 1)) {
  console.error("usage: node web_core.mjs <zp5.js> [--samples N] FILE...");
  process.exit(2);
}

const createZp5Module = createRequire(import.meta.url)(resolve(modulePath));
const core = await createZp5Module();

// FNV-1a over 32 bits, as zp5_web_core_native computes it.
function hash(h, bytes) {
  for (let i = 0; i < bytes.length; ++i) {
    h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
  }
  return h;
}

function hashOfLastRun(status) {
  const text = (s) => new TextEncoder().encode(s);
  let h = hash(2166136261, text(`${status} ${core._zp5_web_wrote_output()}`));
  for (let part = 0; part < PART_COUNT; ++part) {
    const at = core._zp5_web_part(part);
    const size = core._zp5_web_part_size(part);
    h = hash(h, text(` ${size} `));
    h = hash(h, core.HEAPU8.subarray(at, at + size));
  }
  return h;
}

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  const n = v.length;
  return n % 2 === 1 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
};

const lines = [];
for (const name of files) {
  const bytes = readFileSync(name);
  const at = core._malloc(Math.max(bytes.length, 1));
  core.HEAPU8.set(bytes, at);
  let start = performance.now();
  const status = core._zp5_web_run(at, bytes.length);
  const once = Math.max(performance.now() - start, 1e-4);
  const h = hashOfLastRun(status);
  const outSize = core._zp5_web_part_size(0);
  const calls = Math.max(1, Math.floor(SAMPLE_MS / once));
  for (const warm = performance.now(); performance.now() - warm < WARM_UP_MS;) {
    core._zp5_web_run(at, bytes.length);
  }
  const times = [];
  for (let s = 0; s < samples; ++s) {
    start = performance.now();
    for (let c = 0; c < calls; ++c) {
      core._zp5_web_run(at, bytes.length);
    }
    times.push((performance.now() - start) / calls);
  }
  core._free(at);
  lines.push(`${name} ${status} ${outSize} ${h.toString(16).padStart(8, "0")} ` +
             `${median(times).toFixed(4)}`);
}
console.log(lines.join("\n"));
