// Where a finding lies in the editor's text. zp5-check counts lines by LF,
// as the editor does; its columns count a line's bytes as zp5 reads them
// (CR bytes dropped), and its edits' offsets every byte of the file. The
// editor counts UTF-16 code units, and holds a CR before a LF only when the
// line ends are LF (see textOf in bytes.js).
import { text } from "./bytes.js";

function utf8Length(code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code >= 0xd800 && code < 0xdc00 ? 4
                                                : code >= 0xdc00 && code < 0xe000 ? 0 : 3;
}

/** The position of column `column` (bytes from 1, CRs not counted) of line
 * `number` (from 1) of `doc`. */
export function positionOf(doc, number, column) {
  const line = doc.line(Math.min(Math.max(1, number), doc.lines));
  let bytes = 1;
  let i = 0;
  const t = line.text;
  while (i < t.length && bytes < column) {
    const c = t.charCodeAt(i);
    bytes += c === 13 ? 0 : utf8Length(c);
    ++i;
  }
  return line.from + i;
}

/** The start of each line of `bytes` (the offset after each LF, 0 first). */
export function lineStarts(bytes) {
  let count = 1;
  for (let i = 0; i < bytes.length; ++i) {
    count += bytes[i] === 10 ? 1 : 0;
  }
  const starts = new Uint32Array(count);
  let n = 1;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 10) {
      starts[n++] = i + 1;
    }
  }
  return starts;
}

/** The position in `doc` of byte `offset` of `bytes`, the bytes the text
 * of `doc` was made of (`starts` their lineStarts). */
export function positionOfByte(doc, bytes, starts, offset) {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {  // the last line that starts at or before offset
    const mid = (low + high + 1) >> 1;
    if (starts[mid] <= offset) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  const line = doc.line(Math.min(low + 1, doc.lines));
  const into = text.decode(bytes.subarray(starts[low], offset)).length;
  return line.from + Math.min(into, line.length);
}
