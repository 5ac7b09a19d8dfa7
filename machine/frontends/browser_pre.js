// The program's files in the browser. The working directory
// /sim/<program> is kept in IndexedDB (IDBFS), so settings files survive a
// reload; it is loaded before main starts and written back shortly after
// a written file is closed, renamed or deleted. The driver files come
// packed with the page (/drivers) and are copied into the working
// directory, where the programs look for them first.
(function() {
  var sim = Module['sim'] = Module['sim'] || {};
  var program = sim.program || 'program';
  var home = '/sim/' + program;
  var syncing = false;
  var syncAgain = false;
  sim.syncCount = 0;

  function syncToStorage() {
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function(error) {
      syncing = false;
      if (error) console.warn('Speichern im Browser fehlgeschlagen:', error);
      sim.syncCount++;
      if (syncAgain) {
        syncAgain = false;
        syncToStorage();
      }
    });
  }
  var syncTimer = null;
  function scheduleSync() {
    if (syncTimer !== null) return;
    syncTimer = setTimeout(function() {
      syncTimer = null;
      syncToStorage();
    }, 0);
  }
  sim.syncPending = function() { return syncing || syncTimer !== null; };

  function underHome(path) { return typeof path === 'string' && path.indexOf(home + '/') === 0; }

  function watchWrites() {
    var close = FS.close;
    FS.close = function(stream) {
      var written = (stream.flags & 3) !== 0;  // opened for writing
      var result = close.apply(this, arguments);
      if (written && underHome(stream.path)) scheduleSync();
      return result;
    };
    var rename = FS.rename;
    FS.rename = function() {
      var result = rename.apply(this, arguments);
      scheduleSync();
      return result;
    };
    var unlink = FS.unlink;
    FS.unlink = function() {
      var result = unlink.apply(this, arguments);
      scheduleSync();
      return result;
    };
  }

  Module['preRun'] = [].concat(Module['preRun'] || [], function() {
    FS.mkdirTree(home);
    FS.mount(IDBFS, {}, home);
    addRunDependency('sim-storage');
    FS.syncfs(true, function(error) {
      if (error) console.warn('Laden aus dem Browser-Speicher fehlgeschlagen:', error);
      removeRunDependency('sim-storage');
    });
  });

  var initialized = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function() {
    var drivers = FS.analyzePath('/drivers').exists ? FS.readdir('/drivers') : [];
    var copied = false;
    drivers.forEach(function(name) {
      if (name === '.' || name === '..') return;
      var packed = FS.readFile('/drivers/' + name);
      var target = home + '/' + name;
      if (FS.analyzePath(target).exists) {
        var stored = FS.readFile(target);
        if (stored.length === packed.length && stored.every(function(b, i) { return b === packed[i]; })) {
          return;
        }
      }
      FS.writeFile(target, packed);
      copied = true;
    });
    FS.chdir(home);
    watchWrites();
    if (copied) scheduleSync();
    if (initialized) initialized();
  };
})();
