// The program's files in the browser. The working directory
// /sim/<program> is kept in IndexedDB (IDBFS), so settings files survive a
// reload; it is loaded before main starts. A prepared experiment or a
// shared link works in a directory of its own (Module.sim.home, chosen by
// web/share.js), kept in its own database the same way. Every file the program writes
// there is put into the browser's storage as soon as the program gives
// control back to the browser (at the latest when it waits for the next
// key), so closing the page loses nothing already written. The driver
// files come packed with the page (/drivers) and are copied into the
// working directory, where the programs look for them first; files the
// page brings along (Module.sim.initialFiles.files: name -> base64 of the
// bytes, e.g. a prepared settings file) are written there once, when none
// of that name exists yet, and keys of an existing file found empty are
// filled in (Module.sim.initialFiles.fill: file name -> key -> value).
//
// Where the browser refuses its storage (some browsers for pages opened
// from disk, private windows), the program runs with its defaults and the
// page says so once (Module.sim.storageRefused).
(function() {
  var sim = Module['sim'] = Module['sim'] || {};
  var program = sim.program || 'program';
  var home = sim.home || '/sim/' + program;
  var kStore = 'FILE_DATA';  // IDBFS's object store
  var storageOk = true;
  var syncing = false;
  var syncAgain = false;
  var dirty = {};            // paths written since the last store
  var removed = {};          // paths renamed away or deleted since then
  var storeQueued = false;
  var fullSyncWanted = false;
  sim.syncCount = 0;
  sim.storedCount = 0;

  function refuseStorage(error) {
    if (!storageOk) return;
    storageOk = false;
    console.warn('Browser-Speicher nicht verfügbar:', error);
    if (sim.storageRefused) sim.storageRefused(String(error && error.message || error));
  }

  function syncToStorage() {
    if (!storageOk) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function(error) {
      syncing = false;
      if (error) refuseStorage(error);
      sim.syncCount++;
      if (syncAgain) {
        syncAgain = false;
        syncToStorage();
      }
    });
  }

  // Puts the written files into the database and takes the removed ones
  // out, in one transaction, without the round trips of a full
  // reconciliation.
  function storeDirtyFiles() {
    storeQueued = false;
    var paths = Object.keys(dirty);
    var gone = Object.keys(removed);
    dirty = {};
    removed = {};
    if (fullSyncWanted) {
      fullSyncWanted = false;
      syncToStorage();
      return;
    }
    var db = IDBFS.dbs[home];
    if (!storageOk || (!paths.length && !gone.length)) return;
    if (!db) {
      syncToStorage();
      return;
    }
    try {
      var transaction = db.transaction([kStore], 'readwrite');
      var store = transaction.objectStore(kStore);
      gone.forEach(function(path) { store.delete(path); });
      paths.forEach(function(path) {
        IDBFS.loadLocalEntry(path, function(error, entry) {
          if (!error) store.put(entry, path);
        });
      });
      transaction.oncomplete = function() { sim.storedCount++; };
      transaction.onerror = function(event) {
        event.preventDefault();
        refuseStorage(transaction.error);
      };
      if (transaction.commit) transaction.commit();
    } catch (e) {
      refuseStorage(e);
    }
  }

  // Runs once the program's current piece of work is done: a microtask
  // runs before the browser handles anything else, closing the page too.
  function queueStore() {
    if (storeQueued) return;
    storeQueued = true;
    Promise.resolve().then(storeDirtyFiles);
  }
  sim.syncPending = function() { return syncing || storeQueued; };

  function underHome(path) { return typeof path === 'string' && path.indexOf(home + '/') === 0; }

  function written(path) {
    if (!underHome(path)) return;
    dirty[path] = true;
    delete removed[path];
    queueStore();
  }
  function gone(path) {
    if (!underHome(path)) return;
    removed[path] = true;
    delete dirty[path];
    queueStore();
  }

  function watchWrites() {
    var write = FS.write;
    FS.write = function(stream) {
      var result = write.apply(this, arguments);
      written(stream.path);
      return result;
    };
    var close = FS.close;
    FS.close = function(stream) {
      var result = close.apply(this, arguments);
      if ((stream.flags & 3) !== 0) written(stream.path);  // opened for writing (maybe truncated)
      return result;
    };
    // Files are replaced by writing a temporary file and renaming it.
    var rename = FS.rename;
    FS.rename = function(from, to) {
      var oldPath = PATH_FS.resolve(from);
      var newPath = PATH_FS.resolve(to);
      var result = rename.apply(this, arguments);
      gone(oldPath);
      written(newPath);
      return result;
    };
    var unlink = FS.unlink;
    FS.unlink = function(path) {
      var absolute = PATH_FS.resolve(path);
      var result = unlink.apply(this, arguments);
      gone(absolute);
      return result;
    };
    // New and removed directories need the full reconciliation.
    ['mkdir', 'rmdir'].forEach(function(name) {
      var original = FS[name];
      FS[name] = function() {
        var result = original.apply(this, arguments);
        fullSyncWanted = true;
        queueStore();
        return result;
      };
    });
  }

  // A file of the working directory by its name, whatever its case (the
  // programs find their files that way); null when there is none.
  function findInHome(name) {
    var lower = name.toLowerCase();
    var found = FS.readdir(home).filter(function(entry) { return entry.toLowerCase() === lower; });
    return found.length ? home + '/' + found[0] : null;
  }

  // Fills "key=" lines (any case, CR LF or LF) with the given values; the
  // file's other bytes stay as they are. Returns whether it changed.
  function fillEmptyKeys(path, values) {
    var bytes = FS.readFile(path);
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    var filled = text;
    Object.keys(values).forEach(function(key) {
      var escaped = key.replace(/[.*+?^${}()|[\]\\-]/g, '\\$&');
      filled = filled.replace(new RegExp('^(' + escaped + ')=(\r?)$', 'gim'), function(all, name, cr) {
        return name + '=' + values[key] + cr;
      });
    });
    if (filled === text) return false;
    var out = new Uint8Array(filled.length);
    for (var j = 0; j < filled.length; ++j) out[j] = filled.charCodeAt(j);
    FS.writeFile(path, out);
    return true;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) {
      if (a[i] !== b[i]) return false;
    }
    return true;
  }

  // The page has begun to open the program's own database already
  // (sim.storageOpening) while the wasm is fetched and compiled; IDBFS
  // takes it when it is the working directory's and laid out as IDBFS
  // expects, else opens its own. The stored files are copied into the
  // working directory only once the wasm's memory exists (preRun): the
  // file system keeps file contents in arrays it compares with that
  // memory, and a copy before it fails in some browsers (Firefox) or not,
  // depending on which finishes first. The run waits for the copy.
  var storageReady = null;
  function readStoredFiles() {
    try {
      FS.syncfs(true, function(error) {
        if (error) refuseStorage(error);
        removeRunDependency('sim-storage');
      });
    } catch (e) {
      refuseStorage(e);
      removeRunDependency('sim-storage');
    }
  }
  Module['preInit'] = [].concat(Module['preInit'] || [], function() {
    FS.mkdirTree(home);
    FS.mount(IDBFS, {}, home);
    storageReady = (sim.storageOpening || Promise.resolve(null)).then(function(db) {
      // The page opens the program's own database; an experiment or a
      // shared link keeps its files in another one, which IDBFS opens.
      if (db && db.name === home && db.version === IDBFS.DB_VERSION &&
          db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)) {
        IDBFS.dbs[home] = db;
      } else if (db) {
        db.close();
      }
    });
  });
  Module['preRun'] = [].concat(Module['preRun'] || [], function() {
    addRunDependency('sim-storage');
    storageReady.then(readStoredFiles);
  });

  var initialized = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function() {
    // The driver files are copied from the page's package at every start
    // and so are not stored; the files the page brings along (or fills in)
    // are, like every file the program writes.
    var drivers = FS.analyzePath('/drivers').exists ? FS.readdir('/drivers') : [];
    drivers.forEach(function(name) {
      if (name === '.' || name === '..') return;
      var packed = FS.readFile('/drivers/' + name);
      var target = home + '/' + name;
      if (FS.analyzePath(target).exists && sameBytes(FS.readFile(target), packed)) return;
      FS.writeFile(target, packed);
    });
    var initial = sim.initialFiles || {};
    var files = initial.files || {};
    var fill = initial.fill || {};
    var brought = [];
    Object.keys(files).forEach(function(name) {
      var existing = findInHome(name);
      if (!existing) {
        var raw = atob(files[name]);
        var bytes = new Uint8Array(raw.length);
        for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
        FS.writeFile(home + '/' + name, bytes);
        brought.push(home + '/' + name);
      } else if (fill[name] && fillEmptyKeys(existing, fill[name])) {
        brought.push(existing);
      }
    });
    FS.chdir(home);
    watchWrites();
    brought.forEach(written);
    if (initialized) initialized();
  };
})();
