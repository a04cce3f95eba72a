// The playground: runs the zp5 core (zp5.js, WebAssembly) over the editor's
// text after each short pause in typing, and shows what it gives.
"use strict";

(function () {
  // The parts of a result, numbered as zp5_web.cpp numbers them.
  const PART = { out: 0, outName: 1, stdout: 2, stderr: 3, json: 4, explain: 5, svg: 6 };
  const PAUSE_MS = 150;
  const RANK = { note: 1, warning: 2, error: 3 };  // a line is marked as its worst finding
  const SVG_NS = "http://www.w3.org/2000/svg";

  const $ = (id) => document.getElementById(id);
  const editor = $("ini");
  const marks = $("marks");
  const utf8 = new TextEncoder();
  const text = new TextDecoder("utf-8");

  // What the page has shown, for the browser test and for the timings.
  const state = { renders: 0, timings: [], pending: false };
  window.zp5Playground = state;

  let core = null;
  let last = null;  // { iniBytes, outBytes, outName }
  let timer = 0;

  // One run of the core over `bytes`; every part comes back as raw bytes.
  function run(bytes) {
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

  function setText(id, bytes, empty) {
    const shown = text.decode(bytes);
    $(id).textContent = shown === "" ? empty : shown;
    $(id).classList.toggle("empty", shown === "");
  }

  // The editor lines that a diagnostic names, drawn behind the text.
  function markLines(lines) {
    marks.textContent = "";
    const rows = editor.value.split("\n");
    rows.forEach((row, i) => {
      const span = document.createElement("span");
      const severity = lines.get(i + 1);
      if (severity) {
        span.className = "mark " + severity;
      }
      span.textContent = row + "\n";
      marks.appendChild(span);
    });
    syncScroll();
  }

  function syncScroll() {
    marks.scrollTop = editor.scrollTop;
    marks.scrollLeft = editor.scrollLeft;
  }

  // Selects line `line` (from 1) in the editor, which scrolls it into view.
  function goToLine(line) {
    const rows = editor.value.split("\n");
    let offset = 0;
    for (let i = 0; i < line - 1 && i < rows.length; ++i) {
      offset += rows[i].length + 1;
    }
    editor.focus();
    editor.setSelectionRange(offset, offset + (rows[line - 1] || "").length);
  }

  function showDiagnostics(result) {
    const list = $("diagnostics");
    list.textContent = "";
    const lines = new Map();
    const report = JSON.parse(text.decode(result.json));
    const found = report.diagnostics || [];
    $("diagnostics-summary").textContent = found.length === 0
      ? "No findings."
      : found.length + (found.length === 1 ? " finding." : " findings.");
    for (const d of found) {
      const item = document.createElement("li");
      item.className = d.severity;
      item.dataset.code = d.code;
      const where = d.line === null ? "zp5.ini" : "line " + d.line + ":" + d.column;
      const head = document.createElement(d.line === null ? "span" : "button");
      head.className = "where";
      head.textContent = where;
      if (d.line !== null) {
        head.type = "button";
        head.setAttribute("aria-label", "go to " + where);
        head.addEventListener("click", () => goToLine(d.line));
        if (!lines.has(d.line) || RANK[d.severity] > RANK[lines.get(d.line)]) {
          lines.set(d.line, d.severity);
        }
        item.dataset.line = d.line;
      }
      item.appendChild(head);
      item.appendChild(document.createTextNode(" " + d.severity + ": " + d.message + " "));
      const code = document.createElement("code");
      code.textContent = "[" + d.code + "]";
      item.appendChild(code);
      if (d.fix) {
        const fix = document.createElement("div");
        fix.className = "fix";
        fix.textContent = "fix: " + d.fix;
        item.appendChild(fix);
      }
      list.appendChild(item);
    }
    markLines(lines);
  }

  // The plot comes from zp5-check as SVG text; it is parsed as XML and put in
  // as nodes (the page's policy runs no script that it might hold).
  function showPlot(result) {
    const plot = $("plot");
    plot.textContent = "";
    const svgText = text.decode(result.svg);
    if (svgText === "") {
      plot.textContent = "No plot: zp5 writes no table for this configuration.";
      return;
    }
    const doc = new DOMParser().parseFromString(svgText, "image/svg+xml");
    const svg = doc.documentElement;
    if (svg.namespaceURI !== SVG_NS || svg.localName !== "svg") {
      plot.textContent = "The plot could not be read.";
      return;
    }
    plot.appendChild(document.importNode(svg, true));
  }

  function render() {
    const started = performance.now();
    const iniBytes = utf8.encode(editor.value);
    const result = run(iniBytes);
    $("status").textContent = String(result.status);
    $("status").className = result.status === 0 ? "ok" : "failed";
    setText("stdout", result.stdout, "(nothing)");
    setText("stderr", result.stderr, "(nothing)");
    const outName = text.decode(result.outName);
    if (result.wroteOutput) {
      $("out-name").textContent = outName === "" ? "(empty name)" : outName;
      setText("out", result.out, "(empty file)");
    } else {
      $("out-name").textContent = "";
      $("out").textContent = "(zp5 writes no output file)";
      $("out").classList.add("empty");
    }
    $("download-out").disabled = !result.wroteOutput;
    setText("explain", result.explain, "(nothing)");
    showDiagnostics(result);
    showPlot(result);
    last = { iniBytes, outBytes: result.out, outName };
    state.renders += 1;
    state.timings.push(performance.now() - started);
    document.body.dataset.renders = String(state.renders);
  }

  function scheduleRender() {
    clearTimeout(timer);
    state.pending = true;
    timer = setTimeout(() => {
      state.pending = false;
      render();
    }, PAUSE_MS);
  }

  // Offers `bytes` as a file download named `name`.
  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // The name a download of the output gets: the last part of the output's
  // path, or a plain one where that holds none.
  function downloadName(outName) {
    const base = outName.split(/[\\/]/).pop().trim();
    return base === "" ? "zp5-output.txt" : base;
  }

  function loadExample(name) {
    editor.value = ZP5_EXAMPLES[name];
    editor.scrollTop = 0;
    render();
  }

  function start() {
    const select = $("example");
    for (const name of Object.keys(ZP5_EXAMPLES)) {
      const option = document.createElement("option");
      option.value = name;
      option.textContent = name;
      select.appendChild(option);
    }
    select.value = "pwm-duty";
    select.addEventListener("change", () => loadExample(select.value));
    editor.addEventListener("input", scheduleRender);
    editor.addEventListener("scroll", syncScroll);
    $("download-ini").addEventListener("click", () => download(last.iniBytes, "zp5.ini"));
    $("download-out").addEventListener("click", () =>
      download(last.outBytes, downloadName(last.outName)));
    createZp5Module().then((module) => {
      core = module;
      state.moduleReadyAt = performance.now();
      loadExample("pwm-duty");
      state.firstRenderAt = performance.now();
    });
  }

  start();
})();
