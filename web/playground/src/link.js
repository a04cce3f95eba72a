// Share links: the configuration's bytes compressed (deflate) in the
// fragment of the page's address, which browsers never send to a server,
// with the version of the playground that made the link.
import { binaryString, concat, fromBinaryString } from "./bytes.js";

export const LINK_KEY = "zp5=";
const VERSION_KEY = "&v=";
// The longest link made: far below what browsers take (Chromium: 2 MB),
// so that mail and chat programs pass it whole.
export const LINK_CHARS = 64 * 1024;
// The most a link may expand to. A link is for sharing a configuration, and
// deflate expands up to about 1,000 times: a 1.9 M-character link would
// give 1.4 GB. Inflating stops here; a larger file is opened as a file.
export const LINK_BYTES = 16 * 1000 * 1000;

const YIELD_BYTES = 1024 * 1024;
const PACKED_PIECE = 1024;

export class LinkTooLarge extends Error {}

function base64url(bytes) {
  return btoa(binaryString(bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64url(s) {
  return fromBinaryString(atob(s.replace(/-/g, "+").replace(/_/g, "/")));
}

export function pageAddress() {
  return location.href.split("#")[0];
}

/** The parts of a fragment ("#zp5=DATA&v=VERSION", "#embed",
 * "#embed&zp5=DATA&v=VERSION"): {data, version, embed}, data and version
 * null where it holds none. */
export function fragmentOf(hash) {
  const found = { data: null, version: null, embed: false };
  for (const part of hash.replace(/^#/, "").split("&")) {
    if (part === "embed") {
      found.embed = true;
    } else if (part.startsWith(LINK_KEY)) {
      found.data = part.slice(LINK_KEY.length);
    } else if (part.startsWith(VERSION_KEY.slice(1))) {
      found.version = decodeURIComponent(part.slice(VERSION_KEY.length - 1));
    }
  }
  return found;
}

/** Whether `hash` (location.hash) holds a configuration. */
export function isLink(hash) {
  return fragmentOf(hash).data !== null;
}

/** The link of `bytes` made by version `version`. */
export async function makeLink(bytes, version) {
  const out = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  const packed = new Uint8Array(await new Response(out).arrayBuffer());
  return pageAddress() + "#" + LINK_KEY + base64url(packed) + VERSION_KEY +
         encodeURIComponent(version);
}

/** The bytes and the version (null for a link that says none) of a link's
 * fragment. Inflates in steps, so that the page stays responsive, and stops
 * with LinkTooLarge past `cap` bytes, keeping nothing. */
export async function readLink(hash, cap = LINK_BYTES) {
  const { data, version } = fragmentOf(hash);
  const packed = fromBase64url(data);
  // The stream inflates each piece written whole, in one task: pieces of
  // PACKED_PIECE bytes give at most about 1 MB each (deflate expands at
  // most about 1,000 times), and a piece goes in only as the last one is read.
  const inflate = new DecompressionStream("deflate-raw");
  const writer = inflate.writable.getWriter();
  const fed = (async () => {
    for (let i = 0; i < packed.length; i += PACKED_PIECE) {
      await writer.write(packed.subarray(i, i + PACKED_PIECE));
    }
    await writer.close();
  })();
  fed.catch(() => {});  // a fault shows on the reading side
  const reader = inflate.readable.getReader();
  const chunks = [];
  let size = 0;
  let sinceYield = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    size += value.length;
    if (size > cap) {
      chunks.length = 0;
      await reader.cancel();
      throw new LinkTooLarge(`expands to more than ${cap.toLocaleString("en")} bytes`);
    }
    chunks.push(value);
    sinceYield += value.length;
    if (sinceYield >= YIELD_BYTES) {
      // Reads resolve one after another within a task: let the page draw
      // and take input between them.
      sinceYield = 0;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
  return { bytes: concat(chunks), version };
}
