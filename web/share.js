// Prepared experiments and shared links on a program's page.
//
// Before the program starts (this script runs after sim.js and before the
// program's own script), the page's address chooses where the program
// works:
//   <program>.html                   the user's own settings, /sim/<program>
//   <program>.html?versuch=<name>    a prepared experiment, in
//                                    /sim/<program>/Versuche/<name>, which
//                                    starts with the experiment's files
//   <program>.html?geteilt=<values>  a shared link, in
//                                    /sim/<program>/Geteilt/<code of the values>,
//                                    which starts with the program's default
//                                    settings file changed by the values
// Each of these directories is kept in the browser's storage of its own
// (browser_pre.js mounts Module.sim.home), so opening an experiment or a
// link never touches the user's own settings, and what is changed in it is
// kept for it. "&neu" behind an experiment or a link starts it afresh: its
// storage is deleted before the program opens it.
//
// "Link teilen" makes such a link from the current settings file: only the
// values that differ from the program's defaults, "key:value" pairs apart
// by commas, each part percent-encoded. It shows the link and its QR code
// (the QR code library, qrcode.js, is loaded when first needed). Pages
// opened from disk have no address others could open; there the button
// says so.
//
// What the page knows about the program's settings comes from the page's
// JSON block (made by web/sitegen/share.py): the file, its format ("ini":
// key=value lines, "record": fixed fields of a binary record), the
// program's default file and the keys or fields a link may carry.
'use strict';

(function() {
  var sim = window.sim;
  if (!sim) return;
  var page = sim.initialFiles || {};
  var settings = page.settings || null;
  var experiments = page.versuche || {};
  var program = sim.program;
  var kLinkParameter = 'geteilt';
  var kExperimentParameter = 'versuch';

  // --- bytes -----------------------------------------------------------------
  // Settings files are handled as "binary strings": one character per byte.

  function fromBase64(text) { return atob(text || ''); }
  function toBytes(binary) {
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i) & 0xff;
    return bytes;
  }
  function fromBytes(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return text;
  }

  // --- the settings' values ----------------------------------------------------

  // A value a link may carry: short, printable, no line break or "=".
  var kSafeValue = /^[-+.,0-9A-Za-z_ ]{0,40}$/;
  var kNumber = /^[-+]?\d+(\.\d+)?$/;

  // A number as short as it can be written ("10.0" -> "10").
  function shortValue(value) {
    value = value.trim();
    if (kNumber.test(value)) {
      var shorter = String(Number(value));
      if (/^-?\d+(\.\d+)?$/.test(shorter)) return shorter;
    }
    return value;
  }
  function sameValue(a, b) { return shortValue(a) === shortValue(b); }

  function escapeRegExp(text) { return text.replace(/[.*+?^${}()|[\]\\-]/g, '\\$&'); }

  // ini: the line "key=value" of a key (any case), as a match.
  function iniLine(text, key) {
    return new RegExp('^(' + escapeRegExp(key) + ')=([^\r\n]*)', 'im').exec(text);
  }

  // The values a link may carry, by their names in the link, read from a
  // file (binary string); a key the file lacks is left out.
  function readValues(file) {
    var values = {};
    if (settings.format === 'record') {
      if (file.length < settings.size) return values;
      settings.fields.forEach(function(field) {
        var number = 0;
        for (var k = field.size - 1; k >= 0; --k) {
          number = number * 256 + file.charCodeAt(field.offset + k);
        }
        var bits = 8 * field.size;
        if (field.kind !== 'unsigned' && number >= Math.pow(2, bits - 1)) number -= Math.pow(2, bits);
        if (field.kind === 'sign') values[field.name] = number < 0 ? '-' : '+';
        else if (field.kind === 'yesno') values[field.name] = number ? 'j' : 'n';
        else values[field.name] = String(number);
      });
    } else {
      settings.keys.forEach(function(entry) {
        var line = iniLine(file, entry.key);
        if (line) values[entry.name] = line[2].trim();
      });
    }
    return values;
  }

  // The file (binary string) that the defaults give with values set.
  function writeValues(defaults, values) {
    var file = defaults;
    if (settings.format === 'record') {
      var bytes = toBytes(defaults);
      settings.fields.forEach(function(field) {
        if (!(field.name in values)) return;
        var text = values[field.name];
        var number;
        if (field.kind === 'sign') number = text === '-' ? -1 : text === '+' ? 1 : NaN;
        else if (field.kind === 'yesno') number = /^[jJ]$/.test(text) ? 1 : /^[nN]$/.test(text) ? 0 : NaN;
        else number = /^-?\d+$/.test(text) ? Number(text) : NaN;
        var bits = 8 * field.size;
        var lowest = field.kind === 'unsigned' ? 0 : -Math.pow(2, bits - 1);
        var highest = (field.kind === 'unsigned' ? Math.pow(2, bits) : Math.pow(2, bits - 1)) - 1;
        if (!(number >= lowest && number <= highest)) return;
        if (number < 0) number += Math.pow(2, bits);
        for (var k = 0; k < field.size; ++k) {
          bytes[field.offset + k] = number % 256;
          number = Math.floor(number / 256);
        }
      });
      return fromBytes(bytes);
    }
    var lineEnd = /\r\n/.test(defaults) ? '\r\n' : '\n';
    settings.keys.forEach(function(entry) {
      if (!(entry.name in values) || !kSafeValue.test(values[entry.name])) return;
      var line = iniLine(file, entry.key);
      if (line) {
        file = file.slice(0, line.index) + line[1] + '=' + values[entry.name] +
               file.slice(line.index + line[0].length);
      } else {
        if (file && !/\n$/.test(file)) file += lineEnd;
        file += entry.key + '=' + values[entry.name] + lineEnd;
      }
    });
    return file;
  }

  // --- links -------------------------------------------------------------------

  // "name:value,name:value" of the values that differ from the defaults,
  // in the order of the settings.
  function linkValues(file) {
    var current = readValues(file);
    var defaults = readValues(fromBase64(settings.defaults));
    var names = settings.format === 'record' ? settings.fields : settings.keys;
    var parts = [];
    names.forEach(function(entry) {
      var name = entry.name;
      if (!(name in current)) return;
      var value = shortValue(current[name]);
      if (name in defaults ? sameValue(value, defaults[name]) : value === '') return;
      parts.push(encodeURIComponent(name) + ':' + encodeURIComponent(value));
    });
    return parts.join(',');
  }

  // The values of a link's text, read from the page's address as it was
  // written (commas and colons inside names and values are encoded).
  function readLink(encoded) {
    var values = {};
    encoded.split(',').forEach(function(part) {
      var colon = part.indexOf(':');
      if (colon <= 0) return;
      try {
        values[decodeURIComponent(part.slice(0, colon))] = decodeURIComponent(part.slice(colon + 1));
      } catch (e) {
        // a broken escape: that pair is left out
      }
    });
    return values;
  }

  function rawParameter(name) {
    var found = null;
    location.search.replace(/^\?/, '').split('&').forEach(function(part) {
      var equals = part.indexOf('=');
      var key = equals < 0 ? part : part.slice(0, equals);
      if (key === name && found === null) found = equals < 0 ? '' : part.slice(equals + 1);
    });
    return found;
  }

  // A short code of a text (32-bit FNV-1a), for a shared link's directory.
  function code(text) {
    var hash = 0x811c9dc5;
    for (var i = 0; i < text.length; ++i) {
      hash ^= text.charCodeAt(i);
      hash = Math.imul(hash, 0x01000193) >>> 0;
    }
    return ('0000000' + hash.toString(16)).slice(-8);
  }

  // --- where the program works ---------------------------------------------------

  var lessonNote = document.getElementById('lesson-note');
  function addLink(href, text) {
    lessonNote.appendChild(document.createTextNode(' '));
    var link = document.createElement('a');
    link.href = href;
    link.textContent = text;
    lessonNote.appendChild(link);
  }
  function showNote(text, inLesson) {
    if (!lessonNote) return;
    lessonNote.textContent = text;
    if (inLesson) {
      addLink(location.pathname.replace(/^.*\//, '') + location.search.replace(/&neu(?=&|$)/g, '') + '&neu',
              'Neu beginnen');
      addLink(program + '.html', 'Zu Ihren eigenen Einstellungen');
    }
    lessonNote.hidden = false;
  }

  // "&neu": the directory's storage goes before the program opens it (the
  // browser opens a database only after a deletion asked for before), and
  // the address loses "&neu", so that a reload keeps what is done now.
  function startAfresh(home) {
    if (!/&neu(?=&|$)/.test(location.search)) return;
    try {
      indexedDB.deleteDatabase(home);
    } catch (e) {
      // no storage: the directory starts afresh anyway
    }
    history.replaceState(null, '', location.pathname + location.search.replace(/&neu(?=&|$)/g, ''));
  }

  function withFile(name, binary) {
    var files = {};
    var given = page.files || {};
    Object.keys(given).forEach(function(other) {
      if (other.toLowerCase() !== name.toLowerCase()) files[other] = given[other];
    });
    files[name] = btoa(binary);
    return files;
  }

  var shared = rawParameter(kLinkParameter);
  var experimentName = new URLSearchParams(location.search).get(kExperimentParameter);
  sim.lesson = null;  // {kind: 'versuch' or 'geteilt', name, home}
  if (shared !== null && settings) {
    sim.home = '/sim/' + program + '/Geteilt/' + code(shared);
    page.files = withFile(settings.file,
                          writeValues(fromBase64(settings.defaults), readLink(shared)));
    sim.lesson = {kind: 'geteilt', name: shared, home: sim.home};
    startAfresh(sim.home);
    showNote('Geteilter Versuch – Ihre eigenen Einstellungen bleiben unverändert.', true);
  } else if (experimentName !== null) {
    var experiment = Object.prototype.hasOwnProperty.call(experiments, experimentName)
                         ? experiments[experimentName] : null;
    if (experiment) {
      sim.home = '/sim/' + program + '/Versuche/' + experimentName;
      var files = Object.assign({}, page.files || {});
      Object.keys(experiment.files).forEach(function(name) {
        Object.keys(files).forEach(function(other) {
          if (other.toLowerCase() === name.toLowerCase()) delete files[other];
        });
        files[name] = experiment.files[name];
      });
      page.files = files;
      sim.lesson = {kind: 'versuch', name: experimentName, home: sim.home};
      startAfresh(sim.home);
      document.title = experiment.title + ' – ' + document.title;
      showNote('Versuch „' + experiment.title + '“: ' + experiment.observe, true);
    } else {
      showNote('Einen Versuch „' + experimentName + '“ gibt es hier nicht; das Programm ' +
               'startet mit Ihren eigenen Einstellungen.', false);
    }
  }

  // --- "Link teilen" ---------------------------------------------------------------

  var button = document.getElementById('share');
  var box = document.getElementById('share-box');
  if (!button || !box) return;
  var linkField = document.getElementById('share-link');
  var qrArea = document.getElementById('share-qr');
  var message = document.getElementById('share-message');
  var copyButton = document.getElementById('share-copy');

  // The program's settings file in its working directory, whatever the
  // case of its name; the defaults while there is none yet.
  function currentFile() {
    var home = sim.home || '/sim/' + program;
    try {
      var FS = window.Module && Module.FS;
      var lower = settings.file.toLowerCase();
      var names = FS.readdir(home).filter(function(name) { return name.toLowerCase() === lower; });
      if (names.length) return fromBytes(FS.readFile(home + '/' + names[0]));
    } catch (e) {
      // not started yet
    }
    return fromBase64(settings.defaults);
  }

  // The link to the page with the current settings.
  sim.shareLink = function() {
    var address = location.origin + location.pathname;
    return address + '?' + kLinkParameter + '=' + linkValues(currentFile());
  };

  var qrLoading = null;
  function loadQrCode() {
    if (window.simQrCode) return Promise.resolve(window.simQrCode);
    if (!qrLoading) {
      qrLoading = new Promise(function(resolve, reject) {
        var script = document.createElement('script');
        script.src = 'qrcode.js';
        script.onload = function() { resolve(window.simQrCode); };
        script.onerror = function() { reject(new Error('qrcode.js')); };
        document.head.appendChild(script);
      });
      qrLoading.catch(function() { qrLoading = null; });
    }
    return qrLoading;
  }

  function openBox() {
    box.hidden = false;
    qrArea.textContent = '';
    if (!/^https?:$/.test(location.protocol) || !settings) {
      linkField.hidden = copyButton.hidden = true;
      message.textContent = 'Ein Link braucht die Seiten auf einem Webserver (http oder https): ' +
                            'eine Seite, die vom Datenträger geöffnet ist, hat keine Adresse, ' +
                            'die andere öffnen können.';
      document.getElementById('share-close').focus();
      return;
    }
    var link = sim.shareLink();
    linkField.hidden = copyButton.hidden = false;
    linkField.value = link;
    message.textContent = 'Dieser Link öffnet das Programm mit seinen jetzigen Einstellungen; ' +
                          'die eigenen Einstellungen der Empfänger bleiben unverändert.';
    linkField.focus();
    linkField.select();
    loadQrCode().then(function(makeCode) { return makeCode(link); }).then(function(svg) {
      if (box.hidden || linkField.value !== link) return;
      qrArea.innerHTML = svg;
      var picture = qrArea.querySelector('svg');
      if (picture) {
        picture.setAttribute('role', 'img');
        picture.setAttribute('aria-label', 'QR-Code des Links');
      }
    }).catch(function() {
      qrArea.textContent = 'Der QR-Code konnte nicht geladen werden.';
    });
  }
  function closeBox() {
    if (box.hidden) return;
    box.hidden = true;
    var screen = document.getElementById('screen');
    if (screen) screen.focus({preventScroll: true});
  }
  button.addEventListener('click', openBox);
  document.getElementById('share-close').addEventListener('click', closeBox);
  box.addEventListener('keydown', function(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      closeBox();
    }
  });
  copyButton.addEventListener('click', function() {
    linkField.select();
    var copied = navigator.clipboard && window.isSecureContext
                     ? navigator.clipboard.writeText(linkField.value)
                     : Promise.resolve(document.execCommand('copy'));
    copied.then(function() { copyButton.textContent = 'Kopiert'; }, function() {});
  });
})();
