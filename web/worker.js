// The site's service worker: it keeps the site's files in a cache named by
// the hash of the whole build, so that the page starts with no network after
// its first visit. web/site_worker.cmake writes the list and the hashes in
// after each build; a new build is a new worker, byte for byte.
//
// A new build is fetched and checked in the background by the first load
// that sees it (install), and becomes the one served only once the page that
// found it has every file of its own build loaded (the page's "take"
// message): the next load shows it, and a running editor never has a file
// swapped under it. The worker keeps no state of its own and never opens the
// editor's files (the page's IndexedDB).
"use strict";

const kBuild = "@QUARNEL_SITE_BUILD@";
// Each file of the site, with the SHA-256 of its bytes.
const kFiles = [
@QUARNEL_SITE_FILES@];
// Named for this copy of the site: another copy on the same origin (a
// second folder) keeps caches of its own, which this one never deletes.
const kPrefix = "quarnel-site-" + self.registration.scope + "-";
const kCache = kPrefix + kBuild;
const kNames = new Set(kFiles.map(file => file.name));

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, "0")).join("");
}

// Every file, fetched past the browser's HTTP cache, and kept only if it is
// the one this build lists: a server that changed part way through would
// otherwise leave a cache of two builds. Any failure fails the install, and
// the browser tries again at a later load.
async function keepBuild() {
  const cache = await caches.open(kCache);
  for (const file of kFiles) {
    const response = await fetch(new Request(file.name, {cache: "reload"}));
    if (!response.ok) throw new Error(`${file.name}: ${response.status}`);
    const bytes = await response.arrayBuffer();
    const digest = hex(await crypto.subtle.digest("SHA-256", bytes));
    if (digest !== file.sha256) throw new Error(`${file.name} is not the file of build ${kBuild}`);
    // Kept as a plain response: one a host reached by a redirect (index.html
    // sent on to the folder's address) would be refused for a page load.
    await cache.put(file.name, new Response(bytes, {status: 200, headers: response.headers}));
  }
}

self.addEventListener("install", event => event.waitUntil(keepBuild()));

// The builds before this one are of no more use: no page loads from them.
self.addEventListener("activate", event => {
  event.waitUntil(caches.keys().then(keys => Promise.all(
      keys.filter(key => key.startsWith(kPrefix) && key !== kCache).map(key => caches.delete(key)))));
});

// Only where the page that asks is the site's one window: another tab may
// still be loading its own build's files, which must not come from this one.
self.addEventListener("message", event => {
  if (event.data !== "take") return;
  event.waitUntil(self.clients.matchAll({includeUncontrolled: true}).then(windows => {
    if (windows.length === 1 && windows[0].id === event.source.id) return self.skipWaiting();
  }));
});

// The site's own files from the cache, the folder's address as its
// index.html; everything else as the network gives it.
self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || "index.html";
  if (!kNames.has(name)) return;
  event.respondWith(caches.open(kCache)
                        .then(cache => cache.match(name))
                        .then(response => response || fetch(request)));
});
