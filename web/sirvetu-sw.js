// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the page's files, so that after one visit the game loads and plays
// with the network gone. The files of one build are kept together under
// its version: a new build is fetched whole beside the old, and takes over
// once no tab of the old one is open, so a page never mixes the two.
'use strict';

const version = '@VERSION@';
const cacheName = 'sirvetu-' + version;
const files = ['./', 'index.html', 'sirvetu-store.js', 'sirvetu-page.js', 'sirvetu.js', 'sirvetu.wasm',
  'sirvetu.data', 'manifest.webmanifest', 'icon-32.png', 'icon-192.png', 'icon-512.png'];

// Asked again of the server, which answers 304 for what the page has just
// fetched: the first visit does not fetch the game twice.
self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(files.map(function (name) { return new Request(name, { cache: 'no-cache' }); }));
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('sirvetu-') && name !== cacheName;
    }).map(function (name) { return caches.delete(name); }));
  }));
});

// The page's own files from the copy; anything else (a replay, the source)
// from the network as ever. The address's query only says how to play.
self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  const page = request.mode === 'navigate';
  event.respondWith(caches.open(cacheName).then(function (cache) {
    return cache.match(page ? './' : request, { ignoreSearch: page }).then(function (kept) {
      return kept || fetch(request);
    });
  }));
});
