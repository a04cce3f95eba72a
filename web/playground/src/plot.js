// The plot of the 256 entries against their exact values: zp5-check draws
// it as SVG, which is parsed as XML and put in as nodes (the page's policy
// runs no script that it might hold). A second run's plot can be drawn
// over it, for comparing.

const SVG_NS = "http://www.w3.org/2000/svg";

function parsed(svgText) {
  // The picture's own style (a narrow box shrinks it) is this page's style
  // sheet's here: an inline style breaks the page's policy, even in a parsed
  // document, so it goes before parsing.
  const svg = new DOMParser().parseFromString(svgText.replace(/^(<svg [^>]*?) style="[^"]*"/, "$1"),
                                              "image/svg+xml").documentElement;
  return svg.namespaceURI === SVG_NS && svg.localName === "svg" ? svg : null;
}

/** Draws the plot of `result` into `box`, or says why there is none. */
export function showPlot(box, readout, result) {
  box.textContent = "";
  readout.textContent = "";
  const svg = parsed(result.svg);
  if (svg === null) {
    box.textContent = "The plot could not be read.";
    return;
  }
  if (!svg.querySelector("circle title")) {
    const none = document.createElement("p");
    none.className = "no-plot";
    none.textContent = "No plot: zp5 writes no table for this configuration (" +
                       result.explain.trim() + ").";
    box.appendChild(none);
    return;
  }
  box.appendChild(document.importNode(svg, true));
}

/** The point nearest the pointer, in words in `readout`. */
export function readPoint(box, readout, event) {
  const svg = box.querySelector("svg");
  if (!svg) {
    return;
  }
  const frame = svg.getBoundingClientRect();
  const x = (event.clientX - frame.left) * 640 / frame.width;
  let best = null;
  for (const dot of svg.querySelectorAll("circle")) {
    const title = dot.querySelector("title");
    const dx = Math.abs(parseFloat(dot.getAttribute("cx")) - x);
    if (title && (best === null || dx < best.dx)) {
      best = { dx, text: title.textContent };
    }
  }
  if (best) {
    readout.textContent = best.text;
  }
}
