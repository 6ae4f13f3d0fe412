// The page offline: the first visit keeps this build's files (`version` and
// `files` are written above by the build), and later visits are served from them
// whatever the network does. A new build is a new cache and a new worker; the
// page tells it to take over once the page has all its own files (page.js), so
// that the next load is the new build and no page mixes files of two builds.
const cacheName = `demo3d-${version}`;

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('demo3d-') && name !== cacheName).map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  // The options are in the query: every address of the page is the one page.
  const scope = new URL(self.registration.scope).pathname;
  const path = new URL(request.url).pathname;
  const page = request.mode === 'navigate' && (path === scope || path === `${scope}index.html`);
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(page ? './' : request))
    .then((kept) => kept || fetch(request)));
});
