// Downloads and the clipboard.
import { text } from "./bytes.js";

/** Offers `bytes` as a file download named `name`. */
export function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** The name a download of the output gets: the last part of the output's
 * path, or a plain one where that holds none. */
export function downloadName(outName) {
  const base = outName.split(/[\\/]/).pop().trim();
  return base === "" ? "zp5-output.txt" : base;
}

/** Puts `bytes` as text on the clipboard, or selects `shown` for Ctrl+C;
 * resolves to what to tell the user. */
export async function copyText(bytes, shown) {
  try {
    await navigator.clipboard.writeText(text.decode(bytes));
    return "Output copied.";
  } catch {
    const range = document.createRange();
    range.selectNodeContents(shown);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return "Press Ctrl+C to copy the selected output.";
  }
}
