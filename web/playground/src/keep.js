// Keeping the configuration in this browser: local storage, or IndexedDB
// for what local storage cannot take, so that a reload brings it back.
import { binaryString, fromBinaryString } from "./bytes.js";

const STORE_KEY = "zp5-playground";
// Local storage takes about 5 M characters; the bytes are kept one
// character each, so larger configurations go to IndexedDB.
const LOCAL_BYTES = 4 * 1000 * 1000;

/** Keeps `bytes` with `meta`; resolves to where they went: "local" or "idb". */
export async function keepBytes(bytes, meta) {
  const record = { version: 1, ...meta, size: bytes.length };
  if (bytes.length <= LOCAL_BYTES) {
    try {
      localStorage.setItem(STORE_KEY + ".bytes", binaryString(bytes));
      localStorage.setItem(STORE_KEY, JSON.stringify({ ...record, where: "local" }));
      return "local";
    } catch {
      // full: try IndexedDB
    }
  }
  await idbPut({ meta: record, bytes });
  localStorage.removeItem(STORE_KEY + ".bytes");
  localStorage.setItem(STORE_KEY, JSON.stringify({ ...record, where: "idb" }));
  return "idb";
}

/** What was kept, as {bytes, meta}, or null. */
export async function restoreKept() {
  const meta = JSON.parse(localStorage.getItem(STORE_KEY) || "null");
  if (!meta || meta.version !== 1) {
    return null;
  }
  let bytes = null;
  if (meta.where === "local") {
    const kept = localStorage.getItem(STORE_KEY + ".bytes");
    bytes = kept === null ? null : fromBinaryString(kept);
  } else {
    const record = await idbGet();
    bytes = record ? record.bytes : null;
  }
  return bytes === null ? null : { bytes, meta };
}

function idb() {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(STORE_KEY, 1);
    open.onupgradeneeded = () => open.result.createObjectStore("kept");
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
}

async function idbPut(record) {
  const db = await idb();
  await new Promise((resolve, reject) => {
    const t = db.transaction("kept", "readwrite");
    t.objectStore("kept").put(record, "current");
    t.oncomplete = resolve;
    t.onerror = () => reject(t.error);
    t.onabort = () => reject(t.error || new Error("the browser refused to store it"));
  });
  db.close();
}

async function idbGet() {
  const db = await idb();
  const record = await new Promise((resolve, reject) => {
    const get = db.transaction("kept").objectStore("kept").get("current");
    get.onsuccess = () => resolve(get.result);
    get.onerror = () => reject(get.error);
  });
  db.close();
  return record;
}
