// The list of every code zp5-check can report: its name, severity and
// summary from zp5-check's own table (the core's), and the manual page's
// paragraph about it, extracted when the page was built.
import { PARAGRAPHS } from "zp5:codes";

/** Fills `list` (a <dl>) once; returns the number of codes. */
export function showCodes(list, codes) {
  if (list.childElementCount > 0) {
    return list.childElementCount / 2;
  }
  const items = document.createDocumentFragment();
  for (const c of codes) {
    const term = document.createElement("dt");
    term.id = "code-" + c.name;
    term.className = c.severity;
    const name = document.createElement("code");
    name.textContent = c.name;
    term.appendChild(name);
    term.appendChild(document.createTextNode(" " + c.severity + ": " + c.summary));
    const about = document.createElement("dd");
    about.textContent = PARAGRAPHS[c.name] || "";
    items.appendChild(term);
    items.appendChild(about);
  }
  list.appendChild(items);
  return codes.length;
}
