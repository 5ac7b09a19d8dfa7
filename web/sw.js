// The site's service worker: keeps every file the pages need, so that a
// site visited once starts again without a network. Files come from the
// cache first; a new build has a new version and replaces the old cache.
'use strict';

var kVersion = '@VERSION@';
var kCache = 'physik-simulationen-' + kVersion;
var kFiles = @FILES@;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(kCache).then(function(cache) {
    return cache.addAll(kFiles);
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('physik-simulationen-') === 0 && name !== kCache;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  if (event.request.method !== 'GET') return;
  // The pages' switches (?still, ?seed=...) do not change the file; the
  // site's directory is its start page.
  var request = /\/$/.test(new URL(event.request.url).pathname) ? 'index.html' : event.request;
  event.respondWith(caches.open(kCache).then(function(cache) {
    return cache.match(request, {ignoreSearch: true}).then(function(hit) {
      return hit || fetch(event.request);
    });
  }));
});
