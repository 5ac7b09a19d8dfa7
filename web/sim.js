// The page side of the browser front end (machine/frontends/browser.cpp):
// the canvas, keys and on-screen buttons, the PC speaker through Web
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
    still: params.has('still'),  // tests: no cursor, no blinking
    seed: /^\d+$/.test(params.get('seed') || '') ? Number(params.get('seed')) : null,
    queue: [],
    waker: null,
    wakeTimer: null,
    waiting: false,
    waitCount: 0,
    firstFrameMs: null,
    ended: null,
    editedText: null,
  };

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
    var mods = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
               (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0);
    enqueue('k\t' + key + '\t' + event.code + '\t' + mods);
  }
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (display.requestFullscreen) {
      display.requestFullscreen().then(function() { canvas.focus(); }).catch(function() {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  document.getElementById('save-picture').addEventListener('click', function() {
    if (Module._sim_save_picture) Module._sim_save_picture();
    canvas.focus();
  });
  sim.downloadPicture = function(png, name) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([png], {type: 'image/png'}));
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
    if (textInput.value) enqueue('t\t' + textInput.value);
    textInput.value = '';
  });
  canvas.addEventListener('pointerdown', function() {
    startAudio();
    canvas.focus();
  });

  document.querySelectorAll('#keys button[data-key]').forEach(function(button) {
    button.addEventListener('pointerdown', function(event) { event.preventDefault(); });
    button.addEventListener('click', function() {
      startAudio();
      if (sim.ended === null) enqueue('b\t' + button.dataset.key);
      if (document.activeElement !== textInput) canvas.focus();
    });
  });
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
      statusLine.textContent = 'Klicken Sie in das Bild, dann kommen die Tasten beim Programm an.';
      canvas.focus();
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
    canvas.focus();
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
    sim.ended = code;
    sim.waiting = false;
    document.getElementById('exit-code').textContent =
        code === 0 ? '' : ' (Rückgabewert ' + code + ')';
    endBox.hidden = false;
    statusLine.textContent = '';
    document.getElementById('restart').focus();
  };
  document.getElementById('restart').addEventListener('click', function() { location.reload(); });

  window.Module = {
    sim: sim,
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); },
    locateFile: function(path) { return path; },
  };
  window.sim = sim;
})();
