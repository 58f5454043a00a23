// The service worker: it keeps this version's files in a cache of their own, so that the page
// opens and draws the show offline after a first visit. The page itself (its address, with or
// without a query) comes from the network while there is one, so a new version is seen at once;
// the other files carry a hash of their contents in their names and come from the cache. A new
// version's worker fills its own cache, takes over, and deletes the caches of the older ones.
"use strict";

const CACHE = "@LUMISSA_CACHE@";
// The page's files, and those of each module; the page names the module it loads in this
// worker's address (sw.js?module=plain, else the SIMD one), and only that one is kept.
const FILES = @LUMISSA_CACHED@;
const MODULE = new URL(location.href).searchParams.get("module") === "plain" ? "plain" : "simd";

// The files from the server itself, never from the browser's cache, which may still hold the
// files of the names without a hash (index.html) as an older version had them.
self.addEventListener("install", (event) => {
  const files = FILES.page.concat(FILES[MODULE]);
  const fresh = files.map((file) => new Request(file, { cache: "reload" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  const old = (name) => name.startsWith("lumissa-") && name !== CACHE;
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter(old).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page from the network, checked with the server whatever the browser's cache holds,
// else as it was kept; a query (test mode) names the same page.
function page(request) {
  return fetch(request.url, { cache: "no-cache" }).catch(() => caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || Response.error()));
}

function kept(request) {
  return caches.open(CACHE).then((cache) => cache.match(request))
    .then((response) => response || fetch(request));
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(request.mode === "navigate" ? page(request) : kept(request));
});
