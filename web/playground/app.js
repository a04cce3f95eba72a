// The playground: keeps the configuration's bytes beside the editor, runs
// the zp5 core over them in a worker after each short pause in typing, and
// shows what it gives. The text is kept in this browser and can be shared
// as a link whose fragment holds it compressed.
"use strict";

(function () {
  const PAUSE_MS = 150;
  const LINE_PX = 20;  // the editor's line height, as style.css sets it
  // Above this size or number of lines the text is shown in a view that
  // draws only the lines in view, read-only: a text area lays out every
  // line at once, which took Chromium 118 ms for 5,000 short lines, 228 ms
  // for 13,000 and 193 ms for 3,400 lines of 60 bytes.
  const BIG_BYTES = 128 * 1024;
  const BIG_LINES = 4000;
  // Local storage takes about 5 M characters; the bytes are kept one
  // character each, so larger configurations go to IndexedDB.
  const LOCAL_BYTES = 4 * 1000 * 1000;
  // The longest link made: far below what browsers take (Chromium: 2 MB),
  // so that mail and chat programs pass it whole.
  const LINK_CHARS = 64 * 1024;
  const LINK_KEY = "zp5=";
  const STORE_KEY = "zp5-playground";
  const SVG_NS = "http://www.w3.org/2000/svg";
  const SEVERITY = ["", "note", "warning", "error"];  // a line is marked as its worst finding

  const $ = (id) => document.getElementById(id);
  const editor = $("ini");
  const utf8 = new TextEncoder();
  // A byte order mark stays in the text, as a character: the bytes keep it.
  const text = new TextDecoder("utf-8", { ignoreBOM: true });
  const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

  // What the page has shown, for the browser test and for the timings.
  const state = { renders: 0, timings: [], pending: false, runsPosted: 0, dropped: 0,
                  restarts: 0, kept: "" };
  window.zp5Playground = state;

  // The configuration: `bytes` are its exact bytes while the editor has not
  // changed them (always for the big view); otherwise the editor's text is
  // encoded with `lineEnd`. `label` is what the example selector shows.
  let doc = { bytes: new Uint8Array(0), lineEnd: "\n", label: "", example: null, edited: false,
              big: false };
  let last = null;   // the shown result, with the bytes it was run over
  let undo = null;   // the configuration an example, file or link replaced
  let timer = 0;
  let lineMarks = new Map();  // line -> rank of its worst finding
  let bigLines = null;        // for the big view: the offset of each line's start

  // ---- bytes and line ends ------------------------------------------------

  function currentBytes() {
    if (doc.bytes) {
      return doc.bytes;
    }
    const lf = editor.value;
    return utf8.encode(doc.lineEnd === "\n" ? lf : lf.replace(/\n/g, doc.lineEnd));
  }

  // The offset of each line's start (and, last, one past the end, as after
  // a final line break), and "\r\n" when CR LF ends most lines, "\n"
  // otherwise. Plain loops: a call a line costs too much on millions.
  function scanLines(bytes) {
    let count = 1;
    let crlf = 0;
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 10) {
        ++count;
        if (i > 0 && bytes[i - 1] === 13) {
          ++crlf;
        }
      }
    }
    const starts = new Uint32Array(count + 1);
    let n = 1;
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 10) {
        starts[n++] = i + 1;
      }
    }
    starts[count] = bytes.length + 1;
    return { starts, lineEnd: crlf > count - 1 - crlf ? "\r\n" : "\n" };
  }

  // Every line break of `bytes` (LF or CR LF) written as `lineEnd`; a CR
  // alone stays. Plain loops, as in scanLines.
  function withLineEnds(bytes, lineEnd) {
    const crlf = lineEnd === "\r\n";
    let breaks = 0;
    let crs = 0;  // CRs before a LF
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 10) {
        ++breaks;
        crs += i > 0 && bytes[i - 1] === 13 ? 1 : 0;
      }
    }
    const out = new Uint8Array(bytes.length - crs + (crlf ? breaks : 0));
    const starts = new Uint32Array(breaks + 2);  // as scanLines gives them
    let o = 0;
    let line = 1;
    for (let i = 0; i < bytes.length; ++i) {
      const b = bytes[i];
      if (b === 13 && bytes[i + 1] === 10) {
        continue;
      }
      if (b === 10 && crlf) {
        out[o++] = 13;
      }
      out[o++] = b;
      if (b === 10) {
        starts[line++] = o;
      }
    }
    starts[line] = out.length + 1;
    return { bytes: out, starts };
  }

  function concat(parts) {
    const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      all.set(p, at);
      at += p.length;
    }
    return all;
  }

  function isUtf8(bytes) {
    try {
      strictUtf8.decode(bytes);
      return true;
    } catch (e) {
      return false;
    }
  }

  // ---- loading a configuration ---------------------------------------------

  // Shows `bytes` as the configuration. `from`: {label, example, edited,
  // lineEnd}; a replaced configuration that holds work can be brought back.
  function load(bytes, from, replacing) {
    if (replacing && holdsWork()) {
      undo = snapshot();
      showNotice(replacing, true);
    } else if (replacing) {
      undo = null;
      hideNotice();
    }
    const scan = scanLines(bytes);
    doc = { bytes, lineEnd: from.lineEnd || scan.lineEnd, label: from.label,
            example: from.example || null, edited: !!from.edited,
            big: bytes.length > BIG_BYTES || scan.starts.length - 1 > BIG_LINES ||
                 !isUtf8(bytes) };
    $("line-ends").value = doc.lineEnd === "\r\n" ? "crlf" : "lf";
    if (doc.big) {
      editor.value = "";
      $("editor").hidden = true;
      $("big").hidden = false;
      bigLines = scan.starts;
      $("big").scrollTop = 0;
      drawBig();
    } else {
      bigLines = null;
      $("big").hidden = true;
      $("editor").hidden = false;
      $("big-lines").textContent = "";
      editor.value = text.decode(bytes);
      editor.scrollTop = 0;
      countTextLines();
    }
    lineMarks = new Map();
    showDoc();
    drawEditorLayers();
    requestRun(0);
  }

  function snapshot() {
    return { bytes: currentBytes(), lineEnd: doc.lineEnd, label: doc.label, example: doc.example,
             edited: doc.edited };
  }

  // Whether replacing the configuration would lose something: an edited
  // text, or one opened from a file or a link.
  function holdsWork() {
    return doc.edited || doc.example === null;
  }

  let textLines = 1;  // the editor's lines, counted on each change
  function countTextLines() {
    textLines = editor.value.split("\n").length;
  }

  function lineCount() {
    return doc.big ? bigLines.length - 1 : textLines;
  }

  // The selector, the size, the line ends.
  function showDoc() {
    const select = $("example");
    const own = $("own-text");
    if (doc.example && !doc.edited) {
      own.hidden = true;
      select.value = doc.example;
    } else {
      own.hidden = false;
      own.textContent = doc.label + (doc.edited ? " (edited)" : "");
      select.value = "";
    }
    const size = doc.bytes ? doc.bytes.length : null;
    $("doc-info").textContent = (size === null ? "" : bytesText(size) + ", ") +
      lineCount().toLocaleString("en") + " lines" + (doc.big ? ", read-only" : "");
  }

  function bytesText(n) {
    return n < 10000 ? n + " bytes" : n < 1e6 ? (n / 1e3).toFixed(1) + " kB"
                                              : (n / 1e6).toFixed(1) + " MB";
  }

  function showNotice(message, withUndo) {
    $("notice-text").textContent = message;
    $("undo").hidden = !withUndo;
    $("notice").hidden = false;
  }

  function hideNotice() {
    $("notice").hidden = true;
  }

  function loadExample(name) {
    load(utf8.encode(ZP5_EXAMPLES[name]), { label: name, example: name },
         "Replaced your text with the example " + name + ".");
  }

  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    load(bytes, { label: file.name }, "Opened " + file.name + " in place of your text.");
  }

  // ---- the worker -----------------------------------------------------------

  let worker = null;
  let workerUrl = null;
  let inFlight = 0;  // the id of the run the worker is on, or 0
  let queued = null;
  let runId = 0;
  let shownBytes = new Map();  // run id -> the bytes it runs over

  function startWorker() {
    if (!workerUrl) {
      workerUrl = URL.createObjectURL(new Blob(["(" + zp5CoreWorker.toString() + ")()"],
                                               { type: "text/javascript" }));
    }
    worker = new Worker(workerUrl);
    worker.onmessage = (event) => received(event.data);
    worker.onerror = (event) => {
      $("busy").textContent = "the core failed: " + (event.message || "unknown error");
    };
  }

  // Runs the current configuration after `pause` ms; a run of older text
  // still going is stopped, one waiting is dropped.
  function requestRun(pause) {
    clearTimeout(timer);
    state.pending = true;
    timer = setTimeout(() => {
      const id = ++runId;
      const bytes = currentBytes();
      shownBytes.set(id, bytes);
      if (inFlight !== 0) {
        // The worker cannot be interrupted mid-run: a new one takes over.
        worker.terminate();
        shownBytes.delete(inFlight);
        state.dropped += 1;
        state.restarts += 1;
        startWorker();
        inFlight = 0;
      }
      post(id, bytes);
    }, pause);
  }

  function post(id, bytes) {
    inFlight = id;
    state.runsPosted += 1;
    $("busy").textContent = bytes.length > BIG_BYTES ? "running…" : "";
    const copy = bytes.slice();
    worker.postMessage({ id, bytes: copy.buffer }, [copy.buffer]);
  }

  function received(message) {
    if (message.ready) {
      state.moduleReadyAt = state.moduleReadyAt || performance.now();
      showCodes(message.codes);
      return;
    }
    if (message.id === inFlight) {
      inFlight = 0;
    }
    if (message.id !== runId) {
      state.dropped += 1;
      shownBytes.delete(message.id);
      return;
    }
    state.pending = false;
    $("busy").textContent = "";
    render(message, shownBytes.get(message.id));
    shownBytes = new Map();
  }

  // ---- showing a result -----------------------------------------------------

  function setText(id, shown, empty) {
    $(id).textContent = shown === "" ? empty : shown;
    $(id).classList.toggle("empty", shown === "");
  }

  // Bytes as text, at most the first SHOWN_BYTES and SHOWN_LINES of them:
  // laying out more stalls the page (the download has them all). A table
  // of 256 rows with its leader and trailer lines is shown whole.
  const SHOWN_BYTES = 64 * 1024;
  const SHOWN_LINES = 2000;
  function shownText(bytes) {
    let end = Math.min(bytes.length, SHOWN_BYTES);
    let lines = 0;
    for (let i = 0; i < end; ++i) {
      if (bytes[i] === 10 && ++lines === SHOWN_LINES) {
        end = i + 1;
      }
    }
    if (end === bytes.length) {
      return text.decode(bytes);
    }
    return text.decode(bytes.subarray(0, end)) + "… and " + bytesText(bytes.length - end) +
           " more (download the file to see it all)";
  }

  function render(result, iniBytes) {
    const started = performance.now();
    $("status").textContent = String(result.status);
    $("status").className = result.status === 0 ? "ok" : "failed";
    setText("stdout", shownText(result.stdout), "(nothing)");
    setText("stderr", shownText(result.stderr), "(nothing)");
    const outName = text.decode(result.outName);
    if (result.wroteOutput) {
      $("out-name").textContent = outName === "" ? "(empty name)" : outName;
      setText("out", shownText(result.out), "(empty file)");
    } else {
      $("out-name").textContent = "";
      $("out").textContent = "(zp5 writes no output file)";
      $("out").classList.add("empty");
    }
    $("download-out").disabled = !result.wroteOutput;
    $("copy-out").disabled = !result.wroteOutput;
    setText("explain", result.explain, "(nothing)");
    showDiagnostics(result);
    showPlot(result);
    last = { iniBytes, outBytes: result.out, outName, result };
    keep();
    state.renders += 1;
    state.timings.push(result.runMs + performance.now() - started);
    state.firstRenderAt = state.firstRenderAt || performance.now();
    document.body.dataset.renders = String(state.renders);
  }

  function showDiagnostics(result) {
    const list = $("diagnostics");
    list.textContent = "";
    lineMarks = new Map();
    for (let i = 0; i < result.marks.length; i += 2) {
      const line = result.marks[i];
      if (!(lineMarks.get(line) >= result.marks[i + 1])) {
        lineMarks.set(line, result.marks[i + 1]);
      }
    }
    const omitted = Object.values(result.omitted).reduce((n, k) => n + k, 0);
    const total = result.total + omitted;
    $("diagnostics-summary").textContent = total === 0 ? "No findings."
      : total.toLocaleString("en") + (total === 1 ? " finding" : " findings") +
        (result.diagnostics.length < total
          ? ", the first " + result.diagnostics.length + " listed." : ".");
    for (const d of result.diagnostics) {
      list.appendChild(finding(d));
    }
    drawEditorLayers();
  }

  function finding(d) {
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
      item.dataset.line = d.line;
    }
    item.appendChild(head);
    item.appendChild(document.createTextNode(" " + d.severity + ": " + d.message + " "));
    const code = document.createElement("a");
    code.className = "code";
    code.href = "#code-" + d.code;
    code.textContent = "[" + d.code + "]";
    item.appendChild(code);
    if (d.fix) {
      const fix = document.createElement("div");
      fix.className = "fix";
      fix.textContent = "fix: " + d.fix;
      if (Array.isArray(d.edits) && d.edits.length > 0 && !doc.big) {
        const apply = document.createElement("button");
        apply.type = "button";
        apply.className = "apply";
        apply.textContent = "Apply fix";
        apply.setAttribute("aria-label", "apply the fix of " + where + ": " + d.fix);
        apply.addEventListener("click", () => applyEdits(d.edits));
        fix.appendChild(document.createTextNode(" "));
        fix.appendChild(apply);
      }
      item.appendChild(fix);
    }
    return item;
  }

  // A finding's edits are byte ranges of the bytes it was found in; they
  // never overlap, so applying them from the last one back keeps the
  // offsets of the others.
  function applyEdits(edits) {
    if (state.pending) {
      return;  // the text has changed since: its own run comes first
    }
    const bytes = last.iniBytes;
    const parts = [];
    let from = bytes.length;
    for (const e of [...edits].sort((a, b) => b.offset - a.offset)) {
      parts.unshift(bytes.subarray(e.offset + e.length, from));
      parts.unshift(utf8.encode(e.text));
      from = e.offset;
    }
    parts.unshift(bytes.subarray(0, from));
    const scroll = editor.scrollTop;
    load(concat(parts), { label: doc.label, example: doc.example, edited: true,
                          lineEnd: doc.lineEnd });
    editor.scrollTop = scroll;
  }

  // The plot comes from zp5-check as SVG text; it is parsed as XML and put in
  // as nodes (the page's policy runs no script that it might hold).
  function showPlot(result) {
    const plot = $("plot");
    plot.textContent = "";
    $("readout").textContent = "";
    // The picture's own style (a narrow box shrinks it) is this page's
    // style sheet's here: an inline style breaks the page's policy, even
    // in a parsed document, so it goes before parsing.
    const svgText = result.svg.replace(/^(<svg [^>]*?) style="[^"]*"/, "$1");
    const doc = new DOMParser().parseFromString(svgText, "image/svg+xml");
    const svg = doc.documentElement;
    if (svg.namespaceURI !== SVG_NS || svg.localName !== "svg") {
      plot.textContent = "The plot could not be read.";
      return;
    }
    if (!svg.querySelector("circle title")) {
      const none = document.createElement("p");
      none.className = "no-plot";
      none.textContent = "No plot: zp5 writes no table for this configuration (" +
                         result.explain.trim() + ").";
      plot.appendChild(none);
      return;
    }
    plot.appendChild(document.importNode(svg, true));
  }

  // The point nearest the pointer, in words under the plot.
  function readPoint(event) {
    const svg = $("plot").querySelector("svg");
    if (!svg) {
      return;
    }
    const box = svg.getBoundingClientRect();
    const x = (event.clientX - box.left) * 640 / box.width;
    let best = null;
    for (const dot of svg.querySelectorAll("circle")) {
      const title = dot.querySelector("title");
      const dx = Math.abs(parseFloat(dot.getAttribute("cx")) - x);
      if (title && (best === null || dx < best.dx)) {
        best = { dx, text: title.textContent };
      }
    }
    if (best) {
      $("readout").textContent = best.text;
    }
  }

  // ---- the editor's layers: line numbers and marks --------------------------

  // The lines in view, from 0.
  function linesInView(scrollTop, height) {
    const first = Math.max(0, Math.floor(scrollTop / LINE_PX));
    return [first, Math.ceil((scrollTop + height) / LINE_PX) + 1];
  }

  function drawEditorLayers() {
    if (doc.big) {
      drawBig();
      return;
    }
    const pad = parseFloat(getComputedStyle(editor).paddingTop) || 0;
    const top = editor.scrollTop - pad;
    const [first, end] = linesInView(Math.max(0, top), editor.clientHeight);
    const count = Math.min(end, lineCount());
    const gutter = $("gutter");
    const marks = $("marks");
    const numbers = [];
    const drawn = document.createDocumentFragment();
    for (let line = first; line < count; ++line) {
      numbers.push(String(line + 1));
      const rank = lineMarks.get(line + 1);
      if (rank) {
        const mark = document.createElement("div");
        mark.className = "mark " + SEVERITY[rank];
        mark.dataset.line = line + 1;
        mark.style.top = (pad + line * LINE_PX - editor.scrollTop) + "px";
        drawn.appendChild(mark);
      }
    }
    const column = document.createElement("div");
    column.style.marginTop = (pad + first * LINE_PX - editor.scrollTop) + "px";
    column.textContent = numbers.join("\n");
    gutter.textContent = "";
    gutter.appendChild(column);
    gutter.style.width = String(lineCount()).length + "ch";
    marks.textContent = "";
    marks.appendChild(drawn);
  }

  // The big view: a room as tall as the lines (up to what a page can lay
  // out) and, held at its top, the lines in view, decoded as they come.
  const ROOM_PX = 8000000;
  function drawBig() {
    const view = $("big");
    const total = bigLines.length - 1;
    const room = Math.min(total * LINE_PX, ROOM_PX);
    const linesShown = Math.ceil(view.clientHeight / LINE_PX) + 1;
    $("big-room").style.height = Math.max(0, room - view.clientHeight) + "px";
    const scrollable = Math.max(1, room - view.clientHeight);
    const first = Math.min(Math.max(0, total - linesShown + 1),
                           Math.round(view.scrollTop / scrollable * Math.max(0, total - linesShown + 1)));
    const holder = $("big-lines");
    holder.textContent = "";
    const width = String(total).length;
    for (let line = first; line < Math.min(total, first + linesShown); ++line) {
      const row = document.createElement("div");
      row.className = "row";
      const rank = lineMarks.get(line + 1);
      if (rank) {
        row.classList.add("mark", SEVERITY[rank]);
      }
      row.dataset.line = line + 1;
      const number = document.createElement("span");
      number.className = "number";
      number.textContent = String(line + 1).padStart(width);
      let end = bigLines[line + 1] - 1;
      if (end > bigLines[line] && doc.bytes[end - 1] === 13) {
        --end;
      }
      row.appendChild(number);
      row.appendChild(document.createTextNode(
        text.decode(doc.bytes.subarray(bigLines[line], Math.min(end, bigLines[line] + 4096)))));
      holder.appendChild(row);
    }
    state.bigFirst = first + 1;
  }

  let layersQueued = false;
  function queueLayers() {
    if (!layersQueued) {
      layersQueued = true;
      requestAnimationFrame(() => {
        layersQueued = false;
        drawEditorLayers();
      });
    }
  }

  // Puts line `line` (from 1) in view: selected in the editor, at the top of
  // the big view.
  function goToLine(line) {
    if (doc.big) {
      const view = $("big");
      const total = bigLines.length - 1;
      const room = Math.min(total * LINE_PX, ROOM_PX);
      const linesShown = Math.ceil(view.clientHeight / LINE_PX) + 1;
      const span = Math.max(1, total - linesShown + 1);
      view.scrollTop = (line - 1) / span * Math.max(1, room - view.clientHeight);
      drawBig();
      view.focus();
      return;
    }
    const rows = editor.value.split("\n");
    let offset = 0;
    for (let i = 0; i < line - 1 && i < rows.length; ++i) {
      offset += rows[i].length + 1;
    }
    editor.focus();
    editor.setSelectionRange(offset, offset + (rows[line - 1] || "").length);
    editor.scrollTop = Math.max(0, (line - 3) * LINE_PX);
    drawEditorLayers();
  }

  // ---- keeping the text in this browser --------------------------------------

  let keptTimer = 0;
  function keep() {
    clearTimeout(keptTimer);
    keptTimer = setTimeout(() => keepNow().catch((e) => showKept("Not kept: " + e.message)), 300);
  }

  async function keepNow() {
    const bytes = currentBytes();
    const meta = { version: 1, lineEnd: doc.lineEnd, label: doc.label, example: doc.example,
                   edited: doc.edited, size: bytes.length };
    if (bytes.length <= LOCAL_BYTES) {
      try {
        localStorage.setItem(STORE_KEY + ".bytes", binaryString(bytes));
        localStorage.setItem(STORE_KEY, JSON.stringify({ ...meta, where: "local" }));
        showKept("Kept in this browser.");
        return;
      } catch (e) {
        // full: try IndexedDB
      }
    }
    await idbPut({ meta, bytes });
    localStorage.removeItem(STORE_KEY + ".bytes");
    localStorage.setItem(STORE_KEY, JSON.stringify({ ...meta, where: "idb" }));
    showKept("Kept in this browser (" + bytesText(bytes.length) + ", in IndexedDB).");
  }

  function showKept(message) {
    state.kept = message;
    $("kept").textContent = message;
  }

  async function restoreKept() {
    const meta = JSON.parse(localStorage.getItem(STORE_KEY) || "null");
    if (!meta || meta.version !== 1) {
      return null;
    }
    let bytes = null;
    if (meta.where === "local") {
      const kept = localStorage.getItem(STORE_KEY + ".bytes");
      bytes = kept === null ? null : fromBinaryString(kept);
    } else {
      const record = await idbGet();
      bytes = record ? record.bytes : null;
    }
    return bytes === null ? null : { bytes, meta };
  }

  function binaryString(bytes) {
    const parts = [];
    for (let i = 0; i < bytes.length; i += 8192) {
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
    }
    return parts.join("");
  }

  function fromBinaryString(s) {
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) {
      bytes[i] = s.charCodeAt(i);
    }
    return bytes;
  }

  function idb() {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open(STORE_KEY, 1);
      open.onupgradeneeded = () => open.result.createObjectStore("kept");
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }

  async function idbPut(record) {
    const db = await idb();
    await new Promise((resolve, reject) => {
      const t = db.transaction("kept", "readwrite");
      t.objectStore("kept").put(record, "current");
      t.oncomplete = resolve;
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error || new Error("the browser refused to store it"));
    });
    db.close();
  }

  async function idbGet() {
    const db = await idb();
    const record = await new Promise((resolve, reject) => {
      const get = db.transaction("kept").objectStore("kept").get("current");
      get.onsuccess = () => resolve(get.result);
      get.onerror = () => reject(get.error);
    });
    db.close();
    return record;
  }

  // ---- links -------------------------------------------------------------------

  async function pipe(bytes, stream) {
    const out = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
  }

  function base64url(bytes) {
    return btoa(binaryString(bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  function fromBase64url(s) {
    return fromBinaryString(atob(s.replace(/-/g, "+").replace(/_/g, "/")));
  }

  function pageAddress() {
    return location.href.split("#")[0];
  }

  async function copyLink() {
    const bytes = currentBytes();
    const packed = await pipe(bytes, new CompressionStream("deflate-raw"));
    const link = pageAddress() + "#" + LINK_KEY + base64url(packed);
    if (link.length > LINK_CHARS) {
      $("link-row").hidden = true;
      showNotice("Too large for a link: " + bytesText(bytes.length) + " make a link of " +
                 link.length.toLocaleString("en") + " characters, more than the " +
                 LINK_CHARS.toLocaleString("en") + " a link may hold here. " +
                 "Download zp5.ini and send the file instead.", false);
      return;
    }
    $("link").value = link;
    $("link-row").hidden = false;
    try {
      await navigator.clipboard.writeText(link);
      showNotice("Link copied: it holds the configuration itself (" +
                 link.length.toLocaleString("en") + " characters).", false);
    } catch (e) {
      $("link").select();
      showNotice("Copy the link below: it holds the configuration itself.", false);
    }
  }

  async function bytesOfLink(hash) {
    return pipe(fromBase64url(hash.slice(1 + LINK_KEY.length)), new DecompressionStream("deflate-raw"));
  }

  // ---- the list of codes ------------------------------------------------------

  // Each code's paragraph of the manual page's FINDINGS section, as text:
  // the font macros' words joined as they print, the escapes read, other
  // requests left out.
  function codeParagraphs() {
    const paragraphs = new Map();
    const lines = ZP5_CHECK_FINDINGS.split("\n");
    const unescape = (t) => t.replace(/\\\(dq/g, "\"").replace(/\\\(em/g, "\u2014")
      .replace(/\\-/g, "-").replace(/\\ /g, " ").replace(/\\&/g, "").replace(/\\f[BIRP]/g, "")
      .replace(/\\e/g, "\\");
    // A macro's arguments: quoted, or runs of anything but unescaped blanks.
    const args = (rest) => (rest.match(/"[^"]*"|(?:\\ |[^\s])+/g) || [])
      .map((a) => a.replace(/^"|"$/g, ""));
    let name = null;
    let said = "";
    let glued = false;  // the last line ended in \c: no space before the next
    const flush = () => {
      if (name !== null) {
        paragraphs.set(name, unescape(said).replace(/\s+([,.;:)])(?=\s|$)/g, "$1"));
      }
      name = null;
      said = "";
    };
    for (let i = 0; i < lines.length; ++i) {
      const line = lines[i];
      if (line.startsWith(".TP")) {
        flush();
        name = unescape((lines[++i] || "").replace(/^\.B\s+/, "")).trim();
        continue;
      }
      if (line.startsWith(".SS") || line.startsWith(".SH")) {
        flush();
        continue;
      }
      const macro = line.match(/^\.(BR|RB|IR|RI|BI|IB|B|I)\s+(.*)$/);
      if (name === null || (line.startsWith(".") && !macro)) {
        continue;
      }
      let words = macro ? args(macro[2]).join(macro[1].length === 1 ? " " : "") : line;
      const glue = words.endsWith("\\c");
      if (glue) {
        words = words.slice(0, -2);
      }
      said += (said === "" || glued ? "" : " ") + words;
      glued = glue;
    }
    flush();
    return paragraphs;
  }

  function showCodes(codes) {
    if ($("code-list").childElementCount > 0) {
      return;
    }
    const paragraphs = codeParagraphs();
    const list = document.createDocumentFragment();
    for (const c of codes) {
      const term = document.createElement("dt");
      term.id = "code-" + c.name;
      term.className = c.severity;
      const name = document.createElement("code");
      name.textContent = c.name;
      term.appendChild(name);
      term.appendChild(document.createTextNode(" " + c.severity + ": " + c.summary));
      const about = document.createElement("dd");
      about.textContent = paragraphs.get(c.name) || "";
      list.appendChild(term);
      list.appendChild(about);
    }
    $("code-list").appendChild(list);
    state.codes = codes.length;
  }

  // ---- downloads and the clipboard ---------------------------------------------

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

  async function copyOutput() {
    try {
      await navigator.clipboard.writeText(text.decode(last.outBytes));
      showNotice("Output copied.", false);
    } catch (e) {
      const range = document.createRange();
      range.selectNodeContents($("out"));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      showNotice("Press Ctrl+C to copy the selected output.", false);
    }
  }

  // ---- start ---------------------------------------------------------------------

  // Opens the configuration of the link in the address; false when there
  // is none or it cannot be read. The fragment goes once read, so that a
  // reload shows the text as edited since.
  async function openLink() {
    if (!location.hash.startsWith("#" + LINK_KEY)) {
      return false;
    }
    try {
      const bytes = await bytesOfLink(location.hash);
      const kept = await restoreKept().catch(() => null);
      const before = snapshot();
      history.replaceState(null, "", pageAddress());
      load(bytes, { label: "from a link" });
      const back = last === null ? kept && { bytes: kept.bytes, ...kept.meta } : before;
      if (back && !sameBytes(back.bytes, bytes)) {
        undo = back;
        showNotice("Opened the configuration of the link in place of your kept text.", true);
      }
      return true;
    } catch (e) {
      showNotice("The link's configuration could not be read (" + e.message + ").", false);
      return false;
    }
  }

  async function firstConfiguration() {
    if (await openLink()) {
      return;
    }
    const kept = await restoreKept().catch((e) => {
      showKept("Your kept text could not be read: " + e.message);
      return null;
    });
    if (kept) {
      load(kept.bytes, kept.meta);
      return;
    }
    load(utf8.encode(ZP5_EXAMPLES["pwm-duty"]), { label: "pwm-duty", example: "pwm-duty" });
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every((x, i) => x === b[i]);
  }

  function start() {
    const select = $("example");
    for (const name of Object.keys(ZP5_EXAMPLES)) {
      const option = document.createElement("option");
      option.value = name;
      option.textContent = name;
      select.appendChild(option);
    }
    select.addEventListener("change", () => {
      if (select.value !== "") {
        loadExample(select.value);
      }
    });
    editor.addEventListener("input", () => {
      if (doc.bytes) {
        doc.bytes = null;
      }
      doc.edited = true;
      countTextLines();
      showDoc();
      for (const button of document.querySelectorAll("#diagnostics .apply")) {
        button.disabled = true;  // its ranges are those of the text before
      }
      queueLayers();
      requestRun(PAUSE_MS);
    });
    editor.addEventListener("scroll", queueLayers);
    new ResizeObserver(queueLayers).observe(editor);
    $("big").addEventListener("scroll", () => requestAnimationFrame(drawBig));
    $("line-ends").addEventListener("change", () => {
      doc.lineEnd = $("line-ends").value === "crlf" ? "\r\n" : "\n";
      if (doc.bytes) {
        const changed = withLineEnds(doc.bytes, doc.lineEnd);
        doc.bytes = changed.bytes;
        if (doc.big) {
          bigLines = changed.starts;
          drawBig();
        }
      }
      doc.edited = true;
      showDoc();
      requestRun(0);
    });
    $("undo").addEventListener("click", () => {
      const back = undo;
      undo = null;
      hideNotice();
      if (back) {
        load(back.bytes, back);
      }
    });
    $("open-file").addEventListener("change", (event) => {
      if (event.target.files.length > 0) {
        openFile(event.target.files[0]);
      }
      event.target.value = "";
    });
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      if (event.dataTransfer.files.length > 0) {
        openFile(event.dataTransfer.files[0]);
      }
    });
    $("copy-link").addEventListener("click", () => copyLink());
    $("copy-out").addEventListener("click", () => copyOutput());
    $("plot").addEventListener("pointermove", readPoint);
    $("download-ini").addEventListener("click", () => download(currentBytes(), "zp5.ini"));
    $("download-out").addEventListener("click", () =>
      download(last.outBytes, downloadName(last.outName)));
    window.addEventListener("hashchange", () => openLink());
    document.addEventListener("click", (event) => {
      const link = event.target.closest("a[href^='#code']");
      if (link) {
        $("codes").open = true;  // before the browser looks for the entry
      }
    });
    startWorker();
    firstConfiguration();
  }

  start();
})();
