// The playground's worker: runs the zp5 core over the bytes the page posts
// and posts back every part of the result, so that a long run never holds
// up the page. make_core_js.cmake puts this file, after the module's glue
// (zp5.js, which defines createZp5Module), into the body of one function;
// the page starts that function's text as a worker made from a Blob, which
// works when the page is opened as a local file too.
//
// In:  {id, bytes: ArrayBuffer}, or the editor's text in pieces of whole
//      lines, {id, piece, last, lineEnd} each: joined by line breaks and
//      encoded here as UTF-8 with its line breaks written as lineEnd (which
//      on 10 MB takes longer than a page may pause)
// Out: {ready: true, codes: [{name, severity, summary}]} once, then for each run
//      {id, status, wroteOutput, out, outName, stdout, stderr, explain, svg,
//       diagnostics (the first DIAGNOSTICS_SENT, each with wholeFile), total,
//       omitted, prediction, ranks: Uint8Array of each line's worst finding
//       (index: the line from 1), ini: the bytes run over, runMs}
"use strict";

const PART = { out: 0, outName: 1, stdout: 2, stderr: 3, json: 4, explain: 5, svg: 6 };
const RANK = { note: 1, warning: 2, error: 3 };
// The list shows this many findings; the lines of all of them are marked.
const DIAGNOSTICS_SENT = 500;
// The codes whose findings are about the whole file: zp5-check gives them
// line 1, column 1, but they say nothing about line 1.
const WHOLE_FILE = new Set(["no-outfile", "no-minzp5", "config-not-writable"]);

const decoder = new TextDecoder("utf-8");
const encoder = new TextEncoder();
const ready = createZp5Module();

function runCore(core, bytes) {
  const at = core._malloc(Math.max(bytes.length, 1));
  core.HEAPU8.set(bytes, at);
  const status = core._zp5_web_run(at, bytes.length);
  core._free(at);
  const part = (n) => core.HEAPU8.slice(core._zp5_web_part(n),
                                        core._zp5_web_part(n) + core._zp5_web_part_size(n));
  const result = { status, wroteOutput: core._zp5_web_wrote_output() === 1 };
  for (const [name, n] of Object.entries(PART)) {
    result[name] = part(n);
  }
  return result;
}

function codesOf(core) {
  const at = core._zp5_web_codes();
  let end = at;
  while (core.HEAPU8[end] !== 0) {
    ++end;
  }
  return decoder.decode(core.HEAPU8.subarray(at, end)).split("\n").filter((l) => l !== "")
    .map((line) => {
      const [name, severity, ...summary] = line.split(" ");
      return { name, severity, summary: summary.join(" ") };
    });
}

ready.then((core) => {
  postMessage({ ready: true, codes: codesOf(core) });
});

// Where each edit of `diagnostics` starts and ends in `bytes`: the line
// (from 1) and that line's first byte, as `from` and `to` of the edit, so
// that the page needs no pass over the bytes to apply a fix.
function placeEdits(bytes, diagnostics) {
  const wanted = [];
  for (const d of diagnostics) {
    for (const e of d.edits || []) {
      e.from = { offset: e.offset };
      e.to = { offset: e.offset + e.length };
      wanted.push(e.from, e.to);
    }
  }
  wanted.sort((a, b) => a.offset - b.offset);
  let line = 1;
  let start = 0;
  let i = 0;
  for (const w of wanted) {
    for (; i < w.offset && i < bytes.length; ++i) {
      if (bytes[i] === 10) {
        ++line;
        start = i + 1;
      }
    }
    w.line = line;
    w.start = start;
  }
}

let pieces = { id: 0, texts: [] };  // the text of a run coming in pieces

onmessage = (event) => {
  const { id, piece, last, lineEnd } = event.data;
  if (piece !== undefined) {
    if (pieces.id !== id) {
      pieces = { id, texts: [] };
    }
    pieces.texts.push(piece);
    if (last) {
      const text = pieces.texts.join("\n");
      pieces = { id: 0, texts: [] };
      run(id, encoder.encode(lineEnd === "\n" ? text : text.replace(/\n/g, lineEnd)));
    }
    return;
  }
  run(id, new Uint8Array(event.data.bytes));
};

function run(id, ini) {
  ready.then((core) => {
    const started = performance.now();
    const r = runCore(core, ini);
    const report = JSON.parse(decoder.decode(r.json));
    const found = report.diagnostics || [];
    let lines = 0;
    for (const d of found) {
      d.wholeFile = WHOLE_FILE.has(d.code);
      lines = Math.max(lines, d.wholeFile ? 0 : d.line);
    }
    const sent = found.slice(0, DIAGNOSTICS_SENT);
    placeEdits(ini, sent);
    const ranks = new Uint8Array(lines + 1);
    for (const d of found) {
      if (!d.wholeFile) {
        ranks[d.line] = Math.max(ranks[d.line], RANK[d.severity] || 1);
      }
    }
    const reply = {
      id,
      status: r.status,
      wroteOutput: r.wroteOutput,
      out: r.out,
      outName: r.outName,
      stdout: r.stdout,
      stderr: r.stderr,
      explain: decoder.decode(r.explain),
      svg: decoder.decode(r.svg),
      diagnostics: sent,
      total: found.length,
      omitted: report.omitted || {},
      prediction: report.prediction || {},
      ranks,
      ini,
      runMs: performance.now() - started,
    };
    postMessage(reply, [reply.out.buffer, reply.stdout.buffer, reply.stderr.buffer,
                        reply.outName.buffer, reply.ranks.buffer, ini.buffer]);
  });
}
