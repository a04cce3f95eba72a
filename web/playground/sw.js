// The playground's service worker: keeps every file of the page in a cache
// named by their contents' hash, so that after one visit the page loads and
// runs with no server. A page with other files gets a new worker (this
// file's hash line changes), which fills a new cache and drops the old one.
"use strict";

const CACHE = "zp5-playground-@ASSETS_HASH@";
const ASSETS = "@ASSETS@".split(",");

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(ASSETS))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("zp5-playground-") && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's files from the cache, the page itself for the folder's
// address; anything else from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") {
    return;
  }
  const request = event.request.mode === "navigate" ? "index.html" : event.request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
