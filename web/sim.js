// The page side of the browser front end (machine/frontends/browser.cpp):
// the canvas, keys and the program's buttons, the PC speaker through Web
// Audio, the page editor for settings files and the end of the program.
// The program calls these functions through Module.sim; waits of the
// program are resumed by the wakeUp callbacks given here.
'use strict';

(function() {
  var params = new URLSearchParams(location.search);
  var program = document.body.dataset.program;
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});
  // What the user sees: the frame enlarged by a whole number (sharp), shown
  // a little smaller by the browser (smooth); canvas lies on top, unseen,
  // and takes focus, clicks and keys.
  var display = document.getElementById('display');
  var picture = document.getElementById('picture');
  var pictureContext = picture.getContext('2d', {alpha: false});
  var statusLine = document.getElementById('status');
  var endBox = document.getElementById('ended');
  var textInput = document.getElementById('text-input');

  var sim = {
    program: program,
    // Files the page brings along for the working directory (written when
    // none of that name exists yet), from the page's JSON block.
    initialFiles: readInitialFiles(),
    still: params.has('still'),  // tests: no cursor, no blinking
    seed: /^\d+$/.test(params.get('seed') || '') ? Number(params.get('seed')) : null,
    queue: [],
    waker: null,
    wakeTimer: null,
    waiting: false,
    waitCount: 0,
    firstFrameMs: null,
    ended: null,
    failed: null,       // {title, reason} once the page has given up
    storageNote: null,  // why settings cannot be kept, once said
    editedText: null,
  };

  // The settings' database, opened by the page's head (program.html) as
  // early as it can; browser_pre.js takes it over.
  sim.storageOpening = window.simStorageOpening || null;

  function readInitialFiles() {
    var block = document.getElementById('initial-files');
    if (!block) return {};
    try {
      return JSON.parse(block.textContent);
    } catch (e) {
      return {};
    }
  }

  // --- keys ----------------------------------------------------------------

  function enqueue(event) {
    sim.queue.push(event);
    sim.waiting = false;
    if (sim.waker) {
      var wake = sim.waker;
      sim.waker = null;
      if (sim.wakeTimer !== null) clearTimeout(sim.wakeTimer);
      sim.wakeTimer = null;
      wake(1);
    }
  }
  sim.nextEvent = function() { return sim.queue.length ? sim.queue.shift() : null; };

  // The key events the program takes, as written down in
  // machine/frontends/browser.cpp under the same names: the kind, then the
  // fields, apart by tabs.
  var kEventKey = 'k', kEventText = 't', kEventButton = 'b';
  var kModShift = 1, kModCtrl = 2, kModAlt = 4, kModAltGraph = 8;
  function pageEvent() {
    return Array.prototype.join.call(arguments, '\t');
  }

  var modifierKeys = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock',
                      'ScrollLock', 'OS', 'Fn'];

  function onKeyDown(event) {
    startAudio();
    if (sim.ended !== null) return;
    // Left to the browser: Cmd combinations, F11 (full screen), F12 and
    // Ctrl+Shift combinations (developer tools).
    if (event.metaKey || event.key === 'F11' || event.key === 'F12') return;
    if (event.ctrlKey && event.shiftKey) return;
    var key = event.key;
    if (event.altKey && key === 'Enter') {  // Alt-Enter: full screen, as in the window
      event.preventDefault();
      toggleFullScreen();
      return;
    }
    if (modifierKeys.indexOf(key) >= 0) {
      if (key === 'Alt') event.preventDefault();  // no menu bar
      return;
    }
    // Dead keys and input methods: the text comes with the next key or
    // as an input event.
    if (key === 'Dead' || key === 'Unidentified' || key === 'Process' || event.isComposing) return;
    event.preventDefault();
    var mods = (event.shiftKey ? kModShift : 0) | (event.ctrlKey ? kModCtrl : 0) |
        (event.altKey ? kModAlt : 0) |
        (event.getModifierState && event.getModifierState('AltGraph') ? kModAltGraph : 0);
    enqueue(pageEvent(kEventKey, key, event.code, mods));
  }
  // Full screen shows the picture and the buttons under it, so that a touch
  // board can work the program; the same button ends it ("Vollbild
  // beenden"), not only Esc. A browser without full screen for a page
  // (phones) does not show the button.
  var fullScreenArea = document.querySelector('main');
  var fullScreenButton = document.getElementById('fullscreen');
  fullScreenButton.hidden = !fullScreenArea.requestFullscreen && !fullScreenArea.webkitRequestFullscreen;
  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  function toggleFullScreen() {
    if (fullScreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    var request = fullScreenArea.requestFullscreen || fullScreenArea.webkitRequestFullscreen;
    if (!request) return;
    var asked = request.call(fullScreenArea);
    if (asked && asked.then) asked.then(function() { canvas.focus(); }).catch(function() {});
  }
  function fullScreenChanged() {
    fullScreenButton.textContent = fullScreenElement() ? 'Vollbild beenden' : 'Vollbild';
    if (!fullScreenElement() || document.activeElement === fullScreenButton) {
      canvas.focus({preventScroll: true});
    }
  }
  document.addEventListener('fullscreenchange', fullScreenChanged);
  document.addEventListener('webkitfullscreenchange', fullScreenChanged);
  fullScreenButton.addEventListener('click', toggleFullScreen);
  document.getElementById('save-picture').addEventListener('click', function() {
    if (Module._sim_save_picture) Module._sim_save_picture();
    canvas.focus();
  });
  // Offers bytes to the user as a file to download (the picture button,
  // a table a program wrote).
  sim.download = function(bytes, name, type) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: type}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
  };
  function onKeyUp(event) {
    if (event.key === 'Alt') event.preventDefault();
  }
  canvas.addEventListener('keydown', onKeyDown);
  canvas.addEventListener('keyup', onKeyUp);
  textInput.addEventListener('keydown', onKeyDown);
  textInput.addEventListener('keyup', onKeyUp);
  // On-screen keyboards of tablets send their characters as input events.
  textInput.addEventListener('input', function() {
    if (textInput.value) enqueue(pageEvent(kEventText, textInput.value));
    textInput.value = '';
  });
  canvas.addEventListener('pointerdown', function(event) {
    startAudio();
    canvas.focus({preventScroll: true});
    // A finger on the picture neither scrolls nor zooms the page (the
    // canvas also has touch-action: none).
    if (event.pointerType === 'touch') event.preventDefault();
  });
  canvas.addEventListener('touchstart', function(event) { event.preventDefault(); },
                          {passive: false});

  // --- the program's buttons -------------------------------------------------
  // One button per key of the program, made at build time from its key
  // lists: a named key (data-key) goes to the program by its name in key
  // scripts, a character (data-text) as typed text. A press sends the key
  // at once; held down with the mouse or a finger it repeats like a
  // keyboard, after kRepeatDelayMs and then every kRepeatIntervalMs, until
  // it is released or the pointer leaves the button. Enter or Space on a
  // focused button (a click without a pointer) sends the key once.
  var kRepeatDelayMs = 500;
  var kRepeatIntervalMs = 100;
  // The key held: its button and pointer, when it was pressed and the
  // number of its next repeat (repeat n is due kRepeatDelayMs + (n - 1) *
  // kRepeatIntervalMs after the press).
  var heldKey = null;  // {button, pointerId, since, next, timer}

  function sendButtonKey(button) {
    if (sim.ended !== null) return;
    if (button.dataset.text) {
      enqueue(pageEvent(kEventText, button.dataset.text));
    } else {
      enqueue(pageEvent(kEventButton, button.dataset.key));
    }
  }
  function releaseKey() {
    if (!heldKey) return;
    clearTimeout(heldKey.timer);
    heldKey.button.classList.remove('held');
    heldKey = null;
  }
  // A timer that comes late sends one repeat; the ones it missed are not
  // made up in a burst.
  function scheduleRepeat() {
    var due = heldKey.since + kRepeatDelayMs + (heldKey.next - 1) * kRepeatIntervalMs;
    heldKey.timer = setTimeout(function() {
      if (!heldKey) return;
      sendButtonKey(heldKey.button);
      var late = performance.now() - heldKey.since - kRepeatDelayMs;
      heldKey.next = Math.max(heldKey.next + 1, Math.floor(late / kRepeatIntervalMs) + 2);
      scheduleRepeat();
    }, Math.max(0, due - performance.now()));
  }
  function holdKey(button, pointerId) {
    releaseKey();
    heldKey = {button: button, pointerId: pointerId, since: performance.now(), next: 1, timer: null};
    button.classList.add('held');
    sendButtonKey(button);
    scheduleRepeat();
  }
  function endOfHold(event) {
    if (heldKey && event.pointerId === heldKey.pointerId) releaseKey();
  }
  document.querySelectorAll('#program-keys button').forEach(function(button) {
    button.addEventListener('pointerdown', function(event) {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      // The picture keeps the keyboard's focus; a finger may slide off the
      // button to end the hold.
      event.preventDefault();
      if (button.hasPointerCapture && button.hasPointerCapture(event.pointerId)) {
        button.releasePointerCapture(event.pointerId);
      }
      startAudio();
      if (document.activeElement !== textInput) canvas.focus({preventScroll: true});
      holdKey(button, event.pointerId);
    });
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function(type) {
      button.addEventListener(type, endOfHold);
    });
    button.addEventListener('click', function(event) {
      if (event.detail !== 0) return;  // the pointer's press was sent on pointerdown
      startAudio();
      sendButtonKey(button);
    });
    button.addEventListener('contextmenu', function(event) { event.preventDefault(); });
  });
  window.addEventListener('blur', releaseKey);
  document.addEventListener('visibilitychange', releaseKey);

  // --- the hint to click into the picture ------------------------------------
  // Shown while the keys of the keyboard do not reach the program (the
  // picture, or the text input of the on-screen keyboard, has no focus).
  var kClickHint = 'Klicken Sie in das Bild, dann kommen die Tasten beim Programm an.';
  function updateClickHint() {
    if (sim.firstFrameMs === null || sim.ended !== null || sim.failed || editorDone) return;
    var active = document.activeElement;
    var keysArrive = document.hasFocus() && (active === canvas || active === textInput);
    statusLine.textContent = keysArrive ? '' : kClickHint;
  }
  // Focus moves after these events: the hint follows once it has.
  function clickHintSoon() { setTimeout(updateClickHint, 0); }
  document.addEventListener('focusin', clickHintSoon);
  document.addEventListener('focusout', clickHintSoon);
  window.addEventListener('focus', clickHintSoon);
  window.addEventListener('blur', clickHintSoon);

  document.getElementById('keyboard').addEventListener('click', function() { textInput.focus(); });

  // --- waits ---------------------------------------------------------------

  sim.waitEvent = function(timeoutMs, wakeUp) {
    if (sim.queue.length) {
      wakeUp(1);
      return;
    }
    sim.waker = wakeUp;
    if (timeoutMs >= 0) {
      sim.wakeTimer = setTimeout(function() {
        sim.wakeTimer = null;
        sim.waker = null;
        wakeUp(0);
      }, timeoutMs);
    }
  };

  // A turn of the browser without the 4 ms a nested zero timeout costs.
  var channel = new MessageChannel();
  var turnWaiters = [];
  channel.port1.onmessage = function() {
    var wake = turnWaiters.shift();
    if (wake) wake();
  };
  sim.sleep = function(ms, wakeUp) {
    if (ms <= 0) {
      turnWaiters.push(wakeUp);
      channel.port2.postMessage(0);
    } else {
      setTimeout(wakeUp, ms);
    }
  };
  sim.setWaiting = function(waiting) {
    sim.waiting = waiting && sim.queue.length === 0;
    if (waiting) sim.waitCount++;
  };

  // --- screen --------------------------------------------------------------

  // The program places the picture in the display's area (device pixels).
  var frameWidth = 0, frameHeight = 0, enlarge = 1;
  function fitCanvas() {
    if (!frameWidth || !Module._sim_place_picture) return;
    var ratio = window.devicePixelRatio || 1;
    Module._sim_place_picture(frameWidth, frameHeight, Math.round(display.clientWidth * ratio),
                              Math.round(display.clientHeight * ratio));
  }
  sim.setPlacement = function(left, top, width, height, factor) {
    var ratio = window.devicePixelRatio || 1;
    [canvas, picture].forEach(function(element) {
      element.style.left = (left / ratio) + 'px';
      element.style.top = (top / ratio) + 'px';
      element.style.width = (width / ratio) + 'px';
      element.style.height = (height / ratio) + 'px';
    });
    if (factor !== enlarge || picture.width !== frameWidth * factor ||
        picture.height !== frameHeight * factor) {
      enlarge = factor;
      picture.width = frameWidth * factor;
      picture.height = frameHeight * factor;
      enlargeArea(0, 0, frameWidth, frameHeight);
    }
  };
  function enlargeArea(x, y, w, h) {
    pictureContext.imageSmoothingEnabled = false;
    pictureContext.drawImage(canvas, x, y, w, h, x * enlarge, y * enlarge, w * enlarge, h * enlarge);
  }
  if (window.ResizeObserver) new ResizeObserver(fitCanvas).observe(display);
  window.addEventListener('resize', fitCanvas);

  // Shows the frame; only the area x, y, w, h changed since the last one.
  sim.show = function(rgba, width, height, x, y, w, h) {
    if (width !== frameWidth || height !== frameHeight) {
      canvas.width = frameWidth = width;
      canvas.height = frameHeight = height;
      fitCanvas();
      x = y = 0;
      w = width;
      h = height;
    }
    if (w === width && h === height) {
      var pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
    } else {
      // A small change (the blinking cursor): only its rows and columns.
      var part = new ImageData(w, h);
      for (var row = 0; row < h; ++row) {
        var from = ((y + row) * width + x) * 4;
        part.data.set(rgba.subarray(from, from + w * 4), row * w * 4);
      }
      context.putImageData(part, x, y);
    }
    enlargeArea(x, y, w, h);
    if (sim.firstFrameMs === null) {
      sim.firstFrameMs = performance.now();  // since the page was opened
      canvas.focus({preventScroll: true});
      updateClickHint();
    }
  };

  // --- sound ---------------------------------------------------------------

  var audio = null;
  var toneHz = 0;
  var toneOscillator = null;
  var kVolume = 0.05;  // a square wave is loud: keep it moderate

  function oscillator(hz) {
    var osc = audio.createOscillator();
    var gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = hz;
    gain.gain.value = kVolume;
    osc.connect(gain).connect(audio.destination);
    return osc;
  }
  // Browsers allow sound only after a user gesture.
  function startAudio() {
    if (audio || params.has('mute')) return;
    var AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    try {
      audio = new AudioContext();
    } catch (e) {
      return;
    }
    if (toneHz) sim.tone(toneHz);
  }
  sim.tone = function(hz) {
    toneHz = hz;
    if (!audio) return;
    if (toneOscillator) {
      toneOscillator.stop();
      toneOscillator = null;
    }
    if (hz > 0 && hz < audio.sampleRate / 2) {
      toneOscillator = oscillator(hz);
      toneOscillator.start();
    }
  };
  sim.beep = function(hz, ms) {
    if (!audio || hz <= 0 || hz >= audio.sampleRate / 2) return;
    var osc = oscillator(hz);
    osc.start();
    osc.stop(audio.currentTime + ms / 1000);
  };

  // --- the page editor -----------------------------------------------------

  var editor = document.getElementById('editor');
  var editorText = document.getElementById('editor-text');
  var editorDone = null;
  sim.edit = function(fileName, text, done) {
    document.getElementById('editor-name').textContent = fileName.replace(/^.*\//, '');
    editorText.value = text;
    editorDone = done;
    editor.hidden = false;
    editorText.focus();
  };
  function closeEditor(saved) {
    if (!editorDone) return;
    var done = editorDone;
    editorDone = null;
    editor.hidden = true;
    canvas.focus({preventScroll: true});
    updateClickHint();
    done(saved);
  }
  document.getElementById('editor-save').addEventListener('click', function() {
    closeEditor(editorText.value);
  });
  document.getElementById('editor-cancel').addEventListener('click', function() {
    closeEditor(null);
  });

  // --- end -----------------------------------------------------------------

  sim.programEnded = function(code) {
    if (sim.failed) return;
    sim.ended = code;
    sim.waiting = false;
    document.getElementById('exit-code').textContent =
        code === 0 ? '' : ' (Rückgabewert ' + code + ')';
    var reason = code === 0 ? '' : lastErrors.join('\n');
    var reasonLine = document.getElementById('exit-reason');
    reasonLine.textContent = reason;
    reasonLine.hidden = !reason;
    endBox.hidden = false;
    statusLine.textContent = '';
    document.getElementById('restart').focus();
  };

  // --- failures --------------------------------------------------------------
  // Whatever keeps the page from starting, or stops the program on the way,
  // is said on the page in German, with its reason and "Neu starten".

  var lastErrors = [];  // the program's last lines on its error output
  var kErrorLines = 5;
  var startTimer = null;
  // Without a first picture and without news of the loading for this long,
  // the page gives up waiting and says so.
  var kStartTimeoutMs = 60000;

  function fileOf(text) {
    var match = /([\w.-]+\.(?:wasm|data|js))/.exec(text || '');
    return match ? match[1] : null;
  }

  // The German reason for an error text of the browser or the runtime.
  function reasonFor(text) {
    text = String(text || '');
    if (/no native wasm support|WebAssembly is not defined/i.test(text)) {
      return 'Dieser Browser kann kein WebAssembly ausführen (oder es ist abgeschaltet). ' +
             'Bitte einen aktuellen Browser verwenden: Chrome, Edge, Firefox oder Safari.';
    }
    var file = fileOf(text);
    if (!file && /fetching of the wasm|wasm streaming compile failed/.test(text)) file = program + '.wasm';
    if (file && /fetch|load|NetworkError|Not Found|404|failed/i.test(text)) {
      var missing = 'Die Datei „' + file + '“ fehlt oder konnte nicht geladen werden.';
      if (location.protocol === 'file:') {
        missing += ' Vom Datenträger geöffnet lädt der Browser keine Nachbardateien: ' +
                   'bitte die Einzeldatei aus dem Offline-Paket verwenden.';
      }
      return missing;
    }
    return 'Fehlermeldung: ' + text;
  }

  sim.fail = function(title, reason) {
    if (sim.failed || sim.ended !== null) return;
    sim.failed = {title: title, reason: reason};
    sim.waiting = false;
    if (startTimer !== null) clearTimeout(startTimer);
    sim.tone(0);
    var box = document.getElementById('failed');
    document.getElementById('failed-title').textContent = title;
    var details = reason;
    if (lastErrors.length && reason.indexOf(lastErrors[lastErrors.length - 1]) < 0) {
      details += '\n' + lastErrors.join('\n');
    }
    document.getElementById('failed-reason').textContent = details;
    box.hidden = false;
    statusLine.textContent = '';
    document.getElementById('failed-restart').focus();
  };
  function failWith(text) {
    sim.fail(sim.firstFrameMs === null ? 'Das Programm kann nicht starten.'
                                       : 'Das Programm wurde unerwartet beendet.',
             reasonFor(text));
  }
  sim.failWith = failWith;

  // A script the page needs did not load (the program's script); other
  // elements (a picture, the style) do not stop the program.
  window.addEventListener('error', function(event) {
    var target = event.target;
    if (target && target !== window) {
      if (target.tagName === 'SCRIPT' && target.src) {
        failWith('failed to load ' + target.src.replace(/^.*\//, ''));
      }
      return;
    }
    var error = event.error;
    if (error === 'unwind' || (error && error.name === 'ExitStatus')) return;  // the runtime's own
    // The browser's note that a resize observer changed the layout it
    // observes (the picture sizing the display when the style sheet is
    // missing): the observer runs again at the next frame.
    if (!error && /ResizeObserver loop/.test(event.message || '')) return;
    failWith(event.message || (error && error.message) || error);
  }, true);
  window.addEventListener('unhandledrejection', function(event) {
    var error = event.reason;
    if (error === 'unwind' || (error && error.name === 'ExitStatus')) return;
    failWith(error && error.message ? error.message : error);
  });

  function armStartTimer() {
    if (startTimer !== null) clearTimeout(startTimer);
    startTimer = setTimeout(function() {
      startTimer = null;
      if (sim.firstFrameMs === null && !sim.failed) {
        sim.fail('Das Programm kann nicht starten.',
                 'Nach ' + kStartTimeoutMs / 1000 + ' Sekunden ist noch kein Bild da: ' +
                 'eine Datei der Seite kommt nicht an, oder der Browser hält sie an.');
      }
    }, kStartTimeoutMs);
  }
  if (typeof WebAssembly !== 'object') {
    // The program's script would not get far: say it before it tries.
    failWith('no native wasm support');
  } else {
    armStartTimer();
  }

  // Settings that cannot be kept: said once, the program runs on.
  sim.storageRefused = function(detail) {
    if (sim.storageNote) return;
    sim.storageNote = detail;
    var note = document.getElementById('storage-note');
    note.textContent = 'Hinweis: Dieser Browser erlaubt der Seite hier keinen Speicher. ' +
                       'Das Programm startet mit seinen Standardwerten, und geänderte ' +
                       'Einstellungen gehen beim Schließen verloren.';
    note.hidden = false;
  };

  function restart() { location.reload(); }
  document.getElementById('restart').addEventListener('click', restart);
  document.getElementById('failed-restart').addEventListener('click', restart);

  // Served pages keep working offline (the site's service worker).
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol) &&
      !params.has('no-offline')) {
    navigator.serviceWorker.register('sw.js').catch(function(error) {
      console.warn('Offline-Betrieb nicht verfügbar:', error);
    });
  }

  // A served page fetches and compiles its program's wasm from here, while
  // the program's script is still on its way; the runtime then takes the
  // compiled module. Pages from disk bring the wasm inside or, from a
  // folder, leave it to the runtime (which says why it cannot load it).
  var wasmFile = program + '.wasm';
  var compiledWasm = null;
  if (!window.simEmbedded && /^https?:$/.test(location.protocol) && typeof WebAssembly === 'object' &&
      WebAssembly.compileStreaming) {
    compiledWasm = fetch(wasmFile, {credentials: 'same-origin'}).then(function(response) {
      if (!response.ok) throw new Error('failed to load ' + wasmFile + ' (' + response.status + ')');
      // Compiled while it arrives; from a server that does not name the
      // type application/wasm, once all of it is there.
      if (/^application\/wasm/.test(response.headers.get('Content-Type') || '')) {
        return WebAssembly.compileStreaming(response);
      }
      return response.arrayBuffer().then(function(bytes) { return WebAssembly.compile(bytes); });
    }, function(error) {
      throw new Error('failed to load ' + wasmFile + ': ' + error.message);
    });
    compiledWasm.catch(function() {});  // said once the runtime asks for it
  }
  function instantiateWasm(imports, receive) {
    compiledWasm.then(function(module) {
      return WebAssembly.instantiate(module, imports).then(function(instance) {
        receive(instance, module);
      });
    }).catch(function(error) { failWith(error && error.message ? error.message : error); });
    return {};
  }

  window.Module = {
    sim: sim,
    print: function(text) { console.log(text); },
    printErr: function(text) {
      console.warn(text);
      lastErrors.push(text);
      if (lastErrors.length > kErrorLines) lastErrors.shift();
    },
    locateFile: function(path) { return path; },
    instantiateWasm: compiledWasm ? instantiateWasm : undefined,
    onAbort: function(what) { failWith(what); },
    // A file of the start has arrived: the start is still on its way.
    monitorRunDependencies: function() {
      if (sim.firstFrameMs === null && !sim.failed) armStartTimer();
    },
  };
  if (window.simEmbedded) window.simEmbedded(window.Module);
  window.sim = sim;
})();
