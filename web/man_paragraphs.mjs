// man_paragraphs.mjs: each code's paragraph of the FINDINGS section of
// zp5-check's manual page (roff source), as the text it prints: the font
// macros' words joined as they print, the escapes read, other requests left
// out. Run at build time by build_page.mjs; the page gets the plain text.

// The FINDINGS section: from its heading to the next section's.
function findingsSection(man) {
  const start = man.indexOf("\n.SH FINDINGS\n");
  if (start === -1) {
    throw new Error("the manual page has no FINDINGS section");
  }
  const rest = man.slice(start + 1);
  const end = rest.indexOf("\n.SH ", 1);
  return end === -1 ? rest : rest.slice(0, end);
}

const unescape = (t) => t.replace(/\\\(dq/g, "\"").replace(/\\\(em/g, "\u2014")
  .replace(/\\-/g, "-").replace(/\\ /g, " ").replace(/\\&/g, "").replace(/\\f[BIRP]/g, "")
  .replace(/\\e/g, "\\");

// A macro's arguments: quoted, or runs of anything but unescaped blanks.
const macroArgs = (rest) => (rest.match(/"[^"]*"|(?:\\ |[^\s])+/g) || [])
  .map((a) => a.replace(/^"|"$/g, ""));

/** A Map from each code's name to its paragraph, in the page's order. */
export function codeParagraphs(man) {
  const paragraphs = new Map();
  const lines = findingsSection(man).split("\n");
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
    let words = macro ? macroArgs(macro[2]).join(macro[1].length === 1 ? " " : "") : line;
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
