// The configuration as bytes: line ends, sizes, and the conversions the page
// needs between bytes, text and strings. Plain loops throughout: a call a
// byte or a line costs too much on millions of them.

export const utf8 = new TextEncoder();
// A byte order mark stays in the text, as a character: the bytes keep it.
export const text = new TextDecoder("utf-8", { ignoreBOM: true });
const strictUtf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

/** "\r\n" when CR LF ends most of the lines of `bytes`, "\n" otherwise. */
export function lineEndOf(bytes) {
  let lf = 0;
  let crlf = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 10) {
      ++lf;
      if (i > 0 && bytes[i - 1] === 13) {
        ++crlf;
      }
    }
  }
  return crlf > lf - crlf ? "\r\n" : "\n";
}

/** The lines of `bytes` as a person counts them: a final line break ends
 * the last line rather than starting an empty one, and no bytes are no line. */
export function lineCount(bytes) {
  let breaks = 0;
  for (let i = 0; i < bytes.length; ++i) {
    breaks += bytes[i] === 10 ? 1 : 0;
  }
  return breaks + (bytes.length > 0 && bytes[bytes.length - 1] !== 10 ? 1 : 0);
}

/** Every line break of `bytes` (LF or CR LF) written as `lineEnd`; a CR
 * alone stays. */
export function withLineEnds(bytes, lineEnd) {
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
  let o = 0;
  for (let i = 0; i < bytes.length; ++i) {
    const b = bytes[i];
    if (b === 13 && bytes[i + 1] === 10) {
      continue;
    }
    if (b === 10 && crlf) {
      out[o++] = 13;
    }
    out[o++] = b;
  }
  return out;
}

/** The editor's text of `bytes` with line ends `lineEnd`: UTF-8 decoded,
 * for CR LF a CR before a LF left out, every other CR kept as a character,
 * so that bytesOf gives the same bytes back for the text. */
export function textOf(bytes, lineEnd) {
  return text.decode(lineEnd === "\r\n" ? withLineEnds(bytes, "\n") : bytes);
}

/** The bytes of the editor's text, its line breaks written as `lineEnd`. */
export function bytesOf(lf, lineEnd) {
  return utf8.encode(lineEnd === "\n" ? lf : lf.replace(/\n/g, lineEnd));
}

export function concat(parts) {
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    all.set(p, at);
    at += p.length;
  }
  return all;
}

export function isUtf8(bytes) {
  try {
    strictUtf8.decode(bytes);
    return true;
  } catch {
    return false;
  }
}

export function sameBytes(a, b) {
  if (a.length !== b.length) {
    return false;
  }
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      return false;
    }
  }
  return true;
}

export function bytesText(n) {
  return n < 10000 ? n + " bytes" : n < 1e6 ? (n / 1e3).toFixed(1) + " kB"
                                            : (n / 1e6).toFixed(1) + " MB";
}

/** Bytes as a string of one character a byte, and back (local storage and
 * base64 take strings). */
export function binaryString(bytes) {
  const parts = [];
  for (let i = 0; i < bytes.length; i += 8192) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
  }
  return parts.join("");
}

export function fromBinaryString(s) {
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) {
    bytes[i] = s.charCodeAt(i);
  }
  return bytes;
}
