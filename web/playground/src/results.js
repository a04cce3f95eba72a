// What a run gives, on the page: the exit status, the messages, the output
// file, zp5-check's explanation and the list of findings.
import { bytesText, text } from "./bytes.js";

const $ = (id) => document.getElementById(id);

// Bytes as text, at most the first SHOWN_BYTES and SHOWN_LINES of them:
// laying out more stalls the page (the download has them all). A table of
// 256 rows with its leader and trailer lines is shown whole.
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

function setText(id, shown, empty) {
  $(id).textContent = shown === "" ? empty : shown;
  $(id).classList.toggle("empty", shown === "");
}

/** The status, messages, output and explanation of `result`. */
export function showRun(result) {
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
  $("export-test").disabled = !result.wroteOutput;
  $("copy-out").disabled = !result.wroteOutput;
  setText("explain", result.explain, "(nothing)");
  return outName;
}

/** The list of findings. `act`: {goTo(line), apply(edits)}; a finding
 * about the whole file has no line to go to. */
export function showDiagnostics(result, act, canApply) {
  const list = $("diagnostics");
  list.textContent = "";
  const omitted = Object.values(result.omitted).reduce((n, k) => n + k, 0);
  const total = result.total + omitted;
  $("diagnostics-summary").textContent = total === 0 ? "No findings."
    : total.toLocaleString("en") + (total === 1 ? " finding" : " findings") +
      (result.diagnostics.length < total
        ? ", the first " + result.diagnostics.length + " listed." : ".");
  const items = document.createDocumentFragment();
  for (const d of result.diagnostics) {
    items.appendChild(finding(d, act, canApply));
  }
  list.appendChild(items);
}

function finding(d, act, canApply) {
  const item = document.createElement("li");
  item.className = d.severity;
  item.dataset.code = d.code;
  const where = d.wholeFile ? "zp5.ini" : "line " + d.line + ":" + d.column;
  const head = document.createElement(d.wholeFile ? "span" : "button");
  head.className = "where";
  head.textContent = where;
  if (d.wholeFile) {
    item.dataset.wholeFile = "true";
  } else {
    head.type = "button";
    head.setAttribute("aria-label", "go to " + where);
    head.addEventListener("click", () => act.goTo(d.line));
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
    if (Array.isArray(d.edits) && d.edits.length > 0 && canApply) {
      const apply = document.createElement("button");
      apply.type = "button";
      apply.className = "apply";
      apply.textContent = "Apply fix";
      apply.setAttribute("aria-label", "Apply fix of " + where + ": " + d.fix);
      apply.addEventListener("click", () => act.apply(d.edits));
      fix.appendChild(document.createTextNode(" "));
      fix.appendChild(apply);
    }
    item.appendChild(fix);
  }
  return item;
}

/** The list's Apply fix buttons, off once the text has changed since its run. */
export function disableFixes() {
  for (const button of document.querySelectorAll("#diagnostics .apply")) {
    button.disabled = true;
  }
}
