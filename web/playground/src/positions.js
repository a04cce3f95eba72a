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

/** The position in `doc` of a place in `bytes`, the bytes the text of
 * `doc` was made of: {offset, line, start}, the byte, its line (from 1) and
 * the line's first byte (the worker finds them). */
export function positionOfByte(doc, bytes, place) {
  const line = doc.line(Math.min(place.line, doc.lines));
  const into = text.decode(bytes.subarray(place.start, place.offset)).length;
  return line.from + Math.min(into, line.length);
}
