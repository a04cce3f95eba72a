// The playground: keeps the configuration's bytes beside the editor, runs
// the zp5 core over them in a worker after each short pause in typing, and
// shows what it gives. The text is kept in this browser and can be shared
// as a link whose fragment holds it compressed.
import { EXAMPLES } from "zp5:examples";
import { VERSION } from "zp5:version";
import { bytesOf, bytesText, concat, isUtf8, lineCount, lineEndOf, sameBytes, text, textOf,
         utf8, withLineEnds } from "./bytes.js";
import { showCodes } from "./codes.js";
import { showComparison } from "./compare.js";
import { Core } from "./core.js";
import { Editor } from "./editor.js";
import { FOLDER, exportFiles, tar } from "./export.js";
import { copyText, download, downloadName } from "./files.js";
import { keepBytes, restoreKept } from "./keep.js";
import { LINK_BYTES, LINK_CHARS, LinkTooLarge, fragmentOf, isLink, makeLink, pageAddress,
         readLink } from "./link.js";
import { readPoint, showPlot } from "./plot.js";
import { positionOf, positionOfByte } from "./positions.js";
import { disableFixes, showDiagnostics, showRun } from "./results.js";

// The pause after typing before a run: short for a text that runs in a few
// milliseconds, so that the result follows within 200 ms of the last
// keystroke; longer for a big one, whose run a keystroke would only stop.
const PAUSE_MS = 100;
const BIG_PAUSE_MS = 150;
const BIG_CHARS = 128 * 1024;
const LINK_KEY_PART = "zp5=";
const BUSY_BYTES = 128 * 1024;  // from this size the page says a run is going

const $ = (id) => document.getElementById(id);

// What the page has shown, for the browser test and for the timings.
const state = { renders: 0, timings: [], pending: false, runsPosted: 0, dropped: 0,
                restarts: 0, kept: "", version: VERSION,
                // #embed: a compact, read-only view for documentation pages,
                // which keeps nothing in this browser.
                embed: fragmentOf(location.hash).embed };
window.zp5Playground = state;

// The configuration: `bytes` are its exact bytes while the editor has not
// changed them (a fix keeps them exact too); otherwise the editor's text is
// encoded with `lineEnd`. `label` is what the example selector shows.
let doc = { bytes: new Uint8Array(0), lineEnd: "\n", label: "", example: null, edited: false,
            readOnly: false };
let last = null;  // the shown result, with the bytes and the text it was run over
let undo = null;  // the configuration an example, file or link replaced
let fixBytes = null;  // the bytes of the fix being applied, for the change it makes
// The runs to compare with: the one shown before the last, and one pinned.
let previous = null;
let pinned = null;
// Larger outputs are not compared: reading them takes the page too long.
const COMPARED_BYTES = 1000 * 1000;

const editor = new Editor($("editor"), () => {
  doc.bytes = fixBytes;
  doc.edited = true;
  showDoc();
  disableFixes();  // their ranges are those of the text before
  requestRun(editor.doc.length > BIG_CHARS ? BIG_PAUSE_MS : PAUSE_MS);
});
state.view = editor.view;

const core = new Core({
  ready(codes) {
    state.moduleReadyAt = state.moduleReadyAt || performance.now();
    state.codes = showCodes($("code-list"), codes);
  },
  result: (message, run) => render(message, run),
  failed(message) {
    $("busy").textContent = "the core failed: " + message;
  },
  posted(size) {
    $("busy").textContent = size > BUSY_BYTES ? "running…" : "";
  },
}, state);

function currentBytes() {
  if (doc.bytes) {
    return doc.bytes;
  }
  if (last && last.doc === editor.doc && last.lineEnd === doc.lineEnd) {
    return last.iniBytes;  // the text's bytes, made for its run
  }
  return bytesOf(editor.doc.toString(), doc.lineEnd);
}

// The run's bytes: the exact ones where they are known, else the editor's
// text, which the worker encodes.
function requestRun(pause) {
  core.request(() => {
    const known = doc.bytes || (last && last.doc === editor.doc && last.lineEnd === doc.lineEnd
                                ? last.iniBytes : null);
    return { bytes: known, doc: editor.doc, lineEnd: doc.lineEnd };
  }, pause);
}

// ---- loading a configuration ----------------------------------------------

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
  const lineEnd = from.lineEnd || lineEndOf(bytes);
  doc = { bytes, lineEnd, label: from.label, example: from.example || null,
          edited: !!from.edited, readOnly: state.embed || !isUtf8(bytes) };
  $("line-ends").value = lineEnd === "\r\n" ? "crlf" : "lf";
  last = null;
  showDoc();
  const shown = doc;
  editor.setText(textOf(bytes, lineEnd), doc.readOnly).then((done) => {
    if (done && doc === shown) {
      requestRun(0);
    }
  });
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

function lines() {
  if (doc.bytes) {
    return lineCount(doc.bytes);
  }
  const shown = editor.doc;
  return shown.lines - (shown.line(shown.lines).length === 0 ? 1 : 0);
}

// The selector, the size, the lines.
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
  const count = lines();
  $("doc-info").textContent = (doc.bytes ? bytesText(doc.bytes.length) + ", " : "") +
    count.toLocaleString("en") + (count === 1 ? " line" : " lines") +
    (doc.readOnly && !state.embed ? ", read-only: not UTF-8" : "");
}

function showNotice(message, withUndo) {
  $("notice-text").textContent = message;
  $("undo").hidden = !withUndo;
  $("notice").hidden = false;
}

function hideNotice() {
  $("notice").hidden = true;
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  load(bytes, { label: file.name }, "Opened " + file.name + " in place of your text.");
}

// ---- showing a result --------------------------------------------------------

function render(result, run) {
  const started = performance.now();
  const outName = showRun(result);
  const current = run.doc === editor.doc;
  const act = { goTo: (line) => editor.goToLine(line), apply: (edits) => applyEdits(edits) };
  showDiagnostics(result, act, current && !doc.readOnly);
  showPlot($("plot"), $("readout"), result);
  if (last && (last.doc !== run.doc || last.lineEnd !== run.lineEnd)) {
    previous = { ...comparable(last), label: "the text before the last edit" };
  }
  last = { iniBytes: run.bytes, doc: run.doc, lineEnd: run.lineEnd, outBytes: result.out,
           outName, result };
  compare();
  if (current) {
    const listed = [];
    for (const d of result.diagnostics) {
      if (d.wholeFile) {
        continue;
      }
      const from = positionOf(editor.doc, d.line, d.column);
      const actions = Array.isArray(d.edits) && d.edits.length > 0 && !doc.readOnly
        ? [{ name: "Apply fix", apply: () => applyEdits(d.edits) }] : [];
      listed.push({ from, to: Math.max(from, editor.doc.lineAt(from).to), severity: d.severity,
                    message: d.message + " [" + d.code + "]" + (d.fix ? " fix: " + d.fix : ""),
                    actions });
    }
    editor.showFindings(result.ranks, listed);
  }
  keep();
  state.renders += 1;
  state.timings.push(result.runMs + performance.now() - started);
  state.firstRenderAt = state.firstRenderAt || performance.now();
  state.lastRenderAt = performance.now();
  document.body.dataset.renders = String(state.renders);
}

// What a run is compared by: its output's text ("" where it wrote none or
// too much to compare).
function comparable(run) {
  const written = run.result.wroteOutput && run.outBytes.length <= COMPARED_BYTES;
  return { outText: written ? text.decode(run.outBytes) : "",
           tooLarge: run.outBytes.length > COMPARED_BYTES };
}

function compare() {
  const parts = { summary: $("compare-summary"), table: $("compare-table"),
                  rows: $("compare-rows"), plot: $("compare-plot") };
  const other = $("compare-with").value === "pinned" ? pinned : previous;
  if (!other || !last) {
    parts.summary.textContent = "Nothing to compare with yet: edit the text, or pin this one " +
                                "and edit it.";
    parts.table.hidden = true;
    parts.rows.textContent = "";
    parts.plot.textContent = "";
    return;
  }
  const now = comparable(last);
  if (now.tooLarge || other.tooLarge) {
    parts.summary.textContent = "An output over 1 MB is not compared here.";
    parts.table.hidden = true;
    parts.plot.textContent = "";
    return;
  }
  state.compared = showComparison(parts, other, now);
}

// A finding's edits are byte ranges of the bytes it was found in; they
// never overlap. The bytes take them exactly (applied from the last one
// back, which keeps the offsets of the others) and the editor as one
// undoable change.
function applyEdits(edits) {
  if (state.pending || !last || last.doc !== editor.doc || last.lineEnd !== doc.lineEnd) {
    return;  // the text has changed since: its own run comes first
  }
  const bytes = last.iniBytes;
  const parts = [];
  let from = bytes.length;
  const sorted = [...edits].sort((a, b) => b.offset - a.offset);
  for (const e of sorted) {
    parts.unshift(bytes.subarray(e.offset + e.length, from));
    parts.unshift(utf8.encode(e.text));
    from = e.offset;
  }
  parts.unshift(bytes.subarray(0, from));
  const changes = sorted.map((e) => ({
    from: positionOfByte(editor.doc, bytes, e.from),
    to: positionOfByte(editor.doc, bytes, e.to),
    insert: doc.lineEnd === "\r\n" ? e.text.replace(/\r\n/g, "\n") : e.text,
  }));
  fixBytes = concat(parts);
  try {
    editor.change(changes, "input.fix");
  } finally {
    fixBytes = null;
  }
}

// ---- keeping the text in this browser -----------------------------------------

let keptTimer = 0;
function keep() {
  if (state.embed) {
    return;  // a visitor's own text is not an embedded page's to replace
  }
  clearTimeout(keptTimer);
  keptTimer = setTimeout(() => {
    const bytes = currentBytes();
    keepBytes(bytes, { lineEnd: doc.lineEnd, label: doc.label, example: doc.example,
                       edited: doc.edited })
      .then((where) => showKept(where === "local" ? "Kept in this browser."
        : "Kept in this browser (" + bytesText(bytes.length) + ", in IndexedDB)."))
      .catch((e) => showKept("Not kept: " + e.message));
  }, 300);
}

function showKept(message) {
  state.kept = message;
  $("kept").textContent = message;
}

// ---- links -----------------------------------------------------------------------

async function copyLink() {
  const bytes = currentBytes();
  const link = await makeLink(bytes, VERSION);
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
  } catch {
    $("link").select();
    showNotice("Copy the link below: it holds the configuration itself.", false);
  }
}

function versionNote(version) {
  if (version === VERSION) {
    return "";
  }
  return version === null
    ? " The link does not say which version of zp5 made it; this page runs zp5 " + VERSION + "."
    : " The link was made with zp5 " + version + "; this page runs zp5 " + VERSION +
      ", whose output may differ.";
}

// Opens the configuration of the link in the address; false when there is
// none or it cannot be read. The fragment goes once read, so that a reload
// shows the text as edited since.
async function openLink() {
  if (!isLink(location.hash)) {
    return false;
  }
  const hash = location.hash;
  if (!state.embed) {
    history.replaceState(null, "", pageAddress());
  }
  let opened;
  try {
    opened = await readLink(hash);
  } catch (e) {
    showNotice(e instanceof LinkTooLarge
      ? "This link was not opened: its configuration " + e.message + " (a link may hold up to " +
        bytesText(LINK_BYTES) + "). Open the file instead: Open file…, or drop it on the page."
      : "The link's configuration could not be read (" + e.message + ").", false);
    state.linkRefused = (state.linkRefused || 0) + 1;
    return false;
  }
  const kept = state.embed ? null : await restoreKept().catch(() => null);
  const before = snapshot();
  const hadRun = !state.embed && (last !== null || state.renders > 0);
  load(opened.bytes, { label: "from a link" });
  const note = versionNote(opened.version);
  const back = hadRun ? before : kept && { bytes: kept.bytes, ...kept.meta };
  if (back && !sameBytes(back.bytes, opened.bytes)) {
    undo = back;
    showNotice("Opened the configuration of the link in place of your kept text." + note, true);
  } else if (note !== "") {
    showNotice(note.trim(), false);
  }
  return true;
}

async function firstConfiguration() {
  if (state.embed) {
    document.body.classList.add("embed");
    const { data, version } = fragmentOf(location.hash);
    $("open-in-playground").href = pageAddress() +
      (data === null ? "" : "#" + LINK_KEY_PART + data + (version === null ? "" : "&v=" + version));
    if (!(await openLink())) {
      load(utf8.encode(EXAMPLES["pwm-duty"]), { label: "pwm-duty", example: "pwm-duty" });
    }
    return;
  }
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
  load(utf8.encode(EXAMPLES["pwm-duty"]), { label: "pwm-duty", example: "pwm-duty" });
}

// ---- start -----------------------------------------------------------------------

async function changeLineEnds(lineEnd) {
  const was = doc.lineEnd;
  doc.lineEnd = lineEnd;
  doc.edited = true;
  if (doc.bytes) {
    const hadCrs = was === "\n" && doc.bytes.includes(13);
    doc.bytes = withLineEnds(doc.bytes, lineEnd);
    if (hadCrs && lineEnd === "\r\n") {
      // The text held the CRs before its LFs: now the line ends do.
      await editor.setText(textOf(doc.bytes, lineEnd), doc.readOnly);
    }
  } else if (lineEnd === "\r\n") {
    const lf = editor.doc.toString();
    if (lf.includes("\r\n")) {
      await editor.setText(lf.replace(/\r\n/g, "\n"), doc.readOnly);
    }
  }
  showDoc();
  requestRun(0);
}

// Served over HTTP, the page keeps its files for offline use (a service
// worker) and can be installed (a manifest); opened as a local file it needs
// neither, and the browser allows neither.
function offline() {
  if (!location.protocol.startsWith("http") || !("serviceWorker" in navigator)) {
    return;
  }
  const manifest = document.createElement("link");
  manifest.rel = "manifest";
  manifest.href = "manifest.webmanifest";
  document.head.appendChild(manifest);
  navigator.serviceWorker.register("sw.js")
    .then(() => navigator.serviceWorker.ready)
    .then(() => { state.offline = true; })
    .catch((e) => { state.offline = "not kept for offline use: " + e.message; });
}

function start() {
  const select = $("example");
  for (const name of Object.keys(EXAMPLES)) {
    const option = document.createElement("option");
    option.value = name;
    option.textContent = name;
    select.appendChild(option);
  }
  select.addEventListener("change", () => {
    if (select.value !== "") {
      const name = select.value;
      load(utf8.encode(EXAMPLES[name]), { label: name, example: name },
           "Replaced your text with the example " + name + ".");
    }
  });
  $("line-ends").addEventListener("change", () =>
    changeLineEnds($("line-ends").value === "crlf" ? "\r\n" : "\n"));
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
    if (event.dataTransfer.files.length > 0) {
      event.preventDefault();
      openFile(event.dataTransfer.files[0]);
    }
  });
  $("copy-link").addEventListener("click", () => copyLink());
  $("copy-out").addEventListener("click", async () =>
    showNotice(await copyText(last.outBytes, $("out")), false));
  $("plot").addEventListener("pointermove", (event) => readPoint($("plot"), $("readout"), event));
  $("download-ini").addEventListener("click", () => download(currentBytes(), "zp5.ini"));
  $("download-out").addEventListener("click", () =>
    download(last.outBytes, downloadName(last.outName)));
  $("export-test").addEventListener("click", () => {
    download(tar(exportFiles(last.iniBytes, last.outBytes, last.outName, VERSION)),
             FOLDER + ".tar");
    showNotice("Exported " + FOLDER + ".tar: zp5.ini, the output it gives and a CMakeLists.txt " +
               "whose test checks the table (zp5_add_table … CHECK_AGAINST).", false);
  });
  window.addEventListener("hashchange", () => openLink());
  document.addEventListener("click", (event) => {
    const link = event.target.closest("a[href^='#code']");
    if (link) {
      $("codes").open = true;  // before the browser looks for the entry
    }
  });
  $("compare-with").addEventListener("change", compare);
  $("pin").addEventListener("click", () => {
    if (last) {
      pinned = { ...comparable(last), label: "the pinned one" };
      $("pinned-option").disabled = false;
      $("compare-with").value = "pinned";
      compare();
    }
  });
  $("version").textContent = VERSION;
  offline();
  firstConfiguration();
}

start();
