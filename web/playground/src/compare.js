// Two runs compared: the rows of the table that differ (address, entry and
// exact value before and after) and both tables in one plot, on one scale.

const SVG_NS = "http://www.w3.org/2000/svg";
// A row of the table: the entry, then the exact value in its comment.
const ROW = /^\s*(\d+),?\t\/\* (\S+)\t\*\/\r?$/;

/** The 256 rows of an output file as {entry, exact, shown}, or null when it
 * holds no whole table. */
export function rowsOf(text) {
  const rows = [];
  for (const line of text.split("\n")) {
    const m = ROW.exec(line);
    if (m) {
      rows.push({ entry: Number(m[1]), exact: Number(m[2]), shown: m[2] });
    }
  }
  return rows.length === 256 ? rows : null;
}

/** The addresses whose entry or exact value differ. */
export function differences(before, after) {
  const found = [];
  for (let a = 0; a < 256; ++a) {
    if (before[a].entry !== after[a].entry || before[a].shown !== after[a].shown) {
      found.push(a);
    }
  }
  return found;
}

function svgNode(name, attributes) {
  const node = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) {
    node.setAttribute(key, String(value));
  }
  return node;
}

// Both tables' entries (dots) and exact values (lines) on one scale.
function overlay(before, after) {
  const width = 640;
  const height = 300;
  const left = 50;
  const top = 14;
  const right = 10;
  const bottom = 24;
  const values = [...before, ...after].flatMap((r) => [r.entry, r.exact])
    .filter((v) => Number.isFinite(v));
  let low = Math.min(...values);
  let high = Math.max(...values);
  if (low === high) {
    low -= 1;
    high += 1;
  }
  const x = (a) => left + a * (width - left - right) / 255;
  const y = (v) => top + (high - Math.min(high, Math.max(low, v))) / (high - low) *
                   (height - top - bottom);
  const svg = svgNode("svg", { viewBox: `0 0 ${width} ${height}`, role: "img",
                               "aria-label": "both tables: the one before as hollow dots, the one now as filled dots" });
  svg.appendChild(svgNode("rect", { x: left, y: top, width: width - left - right,
                                    height: height - top - bottom, class: "frame" }));
  for (const v of [low, high]) {
    const label = svgNode("text", { x: left - 4, y: y(v) + 4, "text-anchor": "end" });
    label.textContent = String(Math.round(v * 1000) / 1000);
    svg.appendChild(label);
  }
  for (const [rows, kind] of [[before, "before"], [after, "after"]]) {
    const points = rows.map((r, a) => [a, r.exact]).filter(([, v]) => Number.isFinite(v))
      .map(([a, v]) => `${x(a).toFixed(1)},${y(v).toFixed(1)}`).join(" ");
    svg.appendChild(svgNode("polyline", { points, class: "exact " + kind }));
    rows.forEach((r, a) => {
      svg.appendChild(svgNode("circle", { cx: x(a).toFixed(1), cy: y(r.entry).toFixed(1), r: 2.2,
                                          class: "entry " + kind }));
    });
  }
  return svg;
}

/** Shows what differs between `before` and `after` ({label, outText}) in
 * `parts` (summary, table, rows, plot); returns the differing addresses,
 * or null when one of them has no table. */
export function showComparison(parts, before, after) {
  parts.rows.textContent = "";
  parts.plot.textContent = "";
  const old = rowsOf(before.outText);
  const now = rowsOf(after.outText);
  if (!old || !now) {
    parts.summary.textContent = (old ? "Now" : "The " + before.label) +
      " zp5 writes no table: nothing to compare row by row.";
    return null;
  }
  const differ = differences(old, now);
  parts.summary.textContent = differ.length === 0
    ? "The same 256 rows as " + before.label + "."
    : differ.length + (differ.length === 1 ? " row differs" : " rows differ") + " from " +
      before.label + ".";
  const rows = document.createDocumentFragment();
  for (const a of differ) {
    const row = document.createElement("tr");
    row.dataset.address = String(a);
    for (const cell of [a, old[a].entry, now[a].entry, old[a].shown, now[a].shown]) {
      const td = document.createElement("td");
      td.textContent = String(cell);
      row.appendChild(td);
    }
    rows.appendChild(row);
  }
  parts.rows.appendChild(rows);
  parts.table.hidden = differ.length === 0;
  parts.plot.appendChild(overlay(old, now));
  return differ;
}
