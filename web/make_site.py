#!/usr/bin/env python3
"""Puts the browser site together from the builds (called by build.sh).

Makes in SITE: the start page, one page per program with its script, wasm
and data files, the web app's manifest and service worker, the icons and
pictures; in SITE/offline one self-contained page per program (everything
inlined, runs when opened from disk) and the offline bundle
physik-simulationen-offline.zip (start page and the four pages).

The key lists on the start page are read from the programs themselves:
each runs headless with a short key script, and its help texts, key bar
and graphics texts are taken from the snapshot. The teachers' notes come
from docs/hinweise/<program>.txt.

Usage: make_site.py ROOT WASM_BUILD HOST_BUILD SITE
"""
import base64
import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

PROGRAMS = ['oscillo', 'franckhertz', 'waves', 'chargefield']
TITLES = {
    'oscillo': 'Überlagerung von Schwingungen',
    'franckhertz': 'Franck-Hertz-Versuch',
    'waves': 'Wellen',
    'chargefield': 'Feld zweier Ladungen',
}
DESCRIPTIONS = {
    'oscillo': 'Zwei harmonische Schwingungen als umlaufende Zeiger, ihre Summe und deren Spur.',
    'franckhertz': 'Elektronen stoßen auf Gasatome; der Auffängerstrom zeigt die Anregungsenergie.',
    'waves': 'Transversal-, Longitudinal- und Kugelwelle, auch als stehende Welle, Schritt für Schritt.',
    'chargefield': 'Das Feld zweier geladener Kugeln als Farbbild mit 256 Farben.',
}
APP_NAME = 'Physik-Simulationen'
APP_ICON = 'physik-simulationen'
ICON_SIZES = [16, 32, 48, 64, 128, 256]
BUNDLE = 'physik-simulationen-offline.zip'

# Where each program's key help comes from: a headless key script, the
# snapshot file to read ('final.txt' the text screen, 'text.log' the
# graphics texts) and what to take from it ('keybar': the labels of the
# function-key bar; 'rows': each line of the message box; 'box': the whole
# message box as one text; 'menu': each frame that names a function key;
# 'keys': the graphics texts that name keys).
KEY_SOURCES = {
    'oscillo': [('Enter Enter Enter Enter Enter Enter Enter', 'text.log', 'keys')],
    'franckhertz': [('F1', 'final.txt', 'rows')],
    'waves': [('', 'final.txt', 'menu'), ('', 'final.txt', 'keybar'), ('F1', 'text.log', 'keys')],
    'chargefield': [('', 'final.txt', 'keybar'),
                    # the help of the resolution field, second box
                    ('Down Down Down Down Down Down Down Down F1 Enter', 'final.txt', 'box'),
                    # the help of the colour-mode field, fourth box
                    ('Down Down Down Down Down Down Down F1 Enter Enter Enter', 'final.txt', 'box')],
}
# A key name at the start of a graphics text ("F1=", "F5/F6", "ESC=", "p=").
KEY_TEXT = r'(?:F\d+(?:/F\d+)?|ESC|ALT-[A-Z]|[a-z])(?:=|\s)'
# Settings files the page brings along when none exists yet, made by the
# program itself in a fresh directory from a key script: waves asks for
# its driver directory at its first start; ".\" (the working directory,
# where the page keeps the driver) answers it for good. franckhertz
# writes its commented ELK.ini key by key at its first start, a quarter
# of a second in the browser; the page brings the same file along.
INITIAL_FILES = {
    'franckhertz': [('ELK.ini', '')],
    'waves': [('Wogen.ini', '".\\" Enter')],
}
# Keys of those files that the page fills in an existing file where they
# are empty (an earlier visit answered waves' question with Enter, which
# stores an empty directory and brings the question back every time).
FILLED_KEYS = {
    'waves': {'Wogen.ini': ['BGI-Pfad']},
}


def run_headless(host_build, program, script, directory):
    """Runs a program headless in directory (holding the driver files)."""
    env = dict(os.environ, SIM_DISPLAY='headless', SIM_KEYS=script, SIM_SEED='1', PATH='')
    result = subprocess.run([os.path.join(host_build, program, program)], cwd=directory, env=env,
                            capture_output=True, timeout=120)
    if result.returncode not in (0, 124):
        sys.exit(f'make_site: {program} [{script}] ended with {result.returncode}: '
                 f'{result.stderr.decode(errors="replace")}')


def fresh_directory(host_build):
    directory = tempfile.mkdtemp(prefix='sim-site-')
    driver_dir = os.path.join(host_build, 'bgi')
    for name in os.listdir(driver_dir):
        shutil.copy(os.path.join(driver_dir, name), directory)
    return directory


def initial_files(host_build, program):
    """The settings files a program writes for the given answers."""
    files = {}
    for name, script in INITIAL_FILES.get(program, []):
        directory = fresh_directory(host_build)
        try:
            run_headless(host_build, program, script, directory)
            with open(os.path.join(directory, name), 'rb') as f:
                files[name] = f.read()
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    return files


def key_lines(host_build, program):
    """What the keys do, in the program's own words."""
    lines = []
    for script, source, kind in KEY_SOURCES[program]:
        directory = fresh_directory(host_build)
        try:
            for name, content in initial_files(host_build, program).items():
                with open(os.path.join(directory, name), 'wb') as f:
                    f.write(content)
            run_headless(host_build, program, script, directory)
            with open(os.path.join(directory, source), encoding='utf-8') as f:
                content = f.read()
        finally:
            shutil.rmtree(directory, ignore_errors=True)
        if kind == 'keybar':
            bar = content.rstrip('\n').split('\n')[-1]
            for number, label in re.findall(r'(\d+)([^\d\s█]+)', bar):
                lines.append(f'F{number}: {label}')
        elif kind == 'rows':
            lines += frames(content.split('\n'))[-1]
        elif kind == 'box':
            lines.append(joined(frames(content.split('\n'))[-1]))
        elif kind == 'menu':
            lines += [joined(rows) for rows in frames(content.split('\n'))
                      if re.search(r'\bF\d', ' '.join(rows))]
        elif kind == 'keys':
            for row in content.split('\n'):
                fields = row.split(' ', 6)
                if len(fields) < 7:
                    continue
                # Several key texts in one, apart by wide gaps; a value
                # shown behind a key (": 12.00") is the current one.
                for part in re.split(rf'\s{{2,}}(?={KEY_TEXT})', fields[6].strip()):
                    part = re.sub(r'\s*:\s*-?[\d.]+$', '', re.sub(r'\s+', ' ', part))
                    if re.match(KEY_TEXT, part + ' '):
                        lines.append(part)
    unique = []
    for line in lines:
        if line not in unique:
            unique.append(line)
    return unique


def frames(screen):
    """The text rows of each frame on the screen, the last drawn (the one
    on top, lowest down) last."""
    found = []
    for top, line in enumerate(screen):
        for left in [i for i, ch in enumerate(line) if ch == '╔']:
            right = line.index('╗', left)
            rows = []
            for row in screen[top + 1:]:
                if row[left:left + 1] == '╚':
                    break
                text = re.sub(r'\s+', ' ', row[left + 1:right]).strip()
                if text:
                    rows.append(text)
            found.append(rows)
    return found


def joined(rows):
    """The rows of a frame as one text; a word broken at a line end
    ("Grafik-", "modus") is joined again."""
    return re.sub(r'(\w)- (?=[a-zäöüß])', r'\1', ' '.join(rows))


def read(path, mode='r'):
    with open(path, mode, **({} if 'b' in mode else {'encoding': 'utf-8'})) as f:
        return f.read()


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb' if isinstance(content, bytes) else 'w',
              **({} if isinstance(content, bytes) else {'encoding': 'utf-8'})) as f:
        f.write(content)


def data_uri(path, kind='image/png'):
    return f'data:{kind};base64,' + base64.b64encode(read(path, 'rb')).decode('ascii')


def inline_script(code):
    return '<script>' + code.replace('</script', '<\\/script') + '</script>'


def json_block(value):
    return json.dumps(value, ensure_ascii=True).replace('</', '<\\/')


def program_page(root, program, files):
    page = read(os.path.join(root, 'web', 'program.html'))
    return (page.replace('@PROGRAM@', program).replace('@TITLE@', TITLES[program])
            .replace('@INITIAL_FILES@', json_block(files)))


def single_file(site, program, page, icon):
    """The page with its style, scripts, wasm and data inside."""
    style = read(os.path.join(site, 'style.css'))
    page = page.replace('<link rel="stylesheet" href="style.css">', f'<style>\n{style}</style>')
    page = re.sub(r'<link rel="manifest"[^>]*>\n?', '', page)
    page = re.sub(r'href="icons/[^"]*"', f'href="{icon}"', page)
    wasm = base64.b64encode(read(os.path.join(site, f'{program}.wasm'), 'rb')).decode('ascii')
    data = base64.b64encode(read(os.path.join(site, f'{program}.data'), 'rb')).decode('ascii')
    # The wasm and the packed driver files are handed to the runtime
    # instead of being fetched (pages from disk may not fetch).
    embedded = ('window.simEmbedded = function(Module) {\n'
                '  function bytes(text) {\n'
                '    var raw = atob(text), out = new Uint8Array(raw.length);\n'
                '    for (var i = 0; i < raw.length; ++i) out[i] = raw.charCodeAt(i);\n'
                '    return out;\n'
                '  }\n'
                f'  Module.wasmBinary = bytes("{wasm}");\n'
                f'  var data = bytes("{data}").buffer;\n'
                '  Module.getPreloadedPackage = function() { return data; };\n'
                '};')
    sim_js = read(os.path.join(site, 'sim.js'))
    program_js = read(os.path.join(site, f'{program}.js'))
    page = page.replace('<script src="sim.js"></script>',
                        inline_script(embedded) + '\n' + inline_script(sim_js))
    page = page.replace(f'<script src="{program}.js" async></script>', inline_script(program_js))
    if f'src="{program}.js"' in page or 'src="sim.js"' in page:
        sys.exit(f'make_site: {program}: a script of the page was not inlined')
    return page


def start_page(root, programs, pictures, keys, bundle_link, icon):
    """The start page; pictures maps program to the picture's address."""
    items = []
    for program in programs:
        note = read(os.path.join(root, 'docs', 'hinweise', f'{program}.txt')).strip()
        note_html = '</p><p>'.join(html.escape(' '.join(part.split()))
                                   for part in re.split(r'\n\s*\n', note))
        key_html = ''.join(f'<li>{html.escape(line)}</li>' for line in keys[program])
        picture = (f'<a href="{program}.html"><img src="{pictures[program]}" '
                   f'alt="Bild aus dem Programm {html.escape(TITLES[program])}"></a>')
        items.append(f'''  <section class="program" id="{program}">
    {picture}
    <div>
      <h2><a href="{program}.html">{html.escape(TITLES[program])}</a></h2>
      <p>{html.escape(DESCRIPTIONS[program])}</p>
      <details><summary>Tasten</summary><ul class="keys">{key_html}</ul></details>
      <details><summary>Hinweis für Lehrkräfte</summary><p>{note_html}</p></details>
    </div>
  </section>''')
    page = read(os.path.join(root, 'web', 'index.html'))
    download = ''
    if bundle_link:
        download = (f'<p class="download"><a href="{bundle_link}" download>Offline-Paket herunterladen</a> '
                    '(ZIP): Startseite und die vier Programme als einzelne Dateien, für den USB-Stick '
                    'oder die Lernplattform. Entpacken und <code>index.html</code> öffnen – ohne Internet '
                    'und ohne Installation.</p>')
    return (page.replace('@PROGRAMS@', '\n'.join(items)).replace('@DOWNLOAD@', download)
            .replace('@ICON@', icon))


def main():
    root, wasm_build, host_build, site = (os.path.abspath(arg) for arg in sys.argv[1:5])
    os.makedirs(site, exist_ok=True)
    for name in ['style.css', 'sim.js']:
        shutil.copy(os.path.join(root, 'web', name), site)

    # Pictures and icons made by the headless machine at build time.
    pictures_dir = os.path.join(host_build, 'pictures')
    icons_dir = os.path.join(host_build, 'icons')
    if not os.path.isdir(pictures_dir) or not os.path.isdir(icons_dir):
        sys.exit(f'make_site: no pictures and icons in {host_build} (target sim_pictures)')
    shutil.copytree(pictures_dir, os.path.join(site, 'pictures'), dirs_exist_ok=True)
    shutil.copytree(icons_dir, os.path.join(site, 'icons'), dirs_exist_ok=True)
    site_icon = f'icons/32x32/{APP_ICON}.png'

    keys = {program: key_lines(host_build, program) for program in PROGRAMS}
    pages = {}
    for program in PROGRAMS:
        for ext in ['js', 'wasm', 'data']:
            shutil.copy(os.path.join(wasm_build, program, f'{program}.{ext}'), site)
        files = initial_files(host_build, program)
        # The tests give the headless runs the same files as the page.
        for name, content in files.items():
            write(os.path.join(host_build, 'web-initial', program, name), content)
        fill = {name: {key: re.search(rf'^{re.escape(key)}=(.*?)\r?$', files[name].decode('latin-1'),
                                      re.M).group(1)
                       for key in keys}
                for name, keys in FILLED_KEYS.get(program, {}).items()}
        encoded = {name: base64.b64encode(content).decode('ascii') for name, content in files.items()}
        pages[program] = program_page(root, program, {'files': encoded, 'fill': fill})
        write(os.path.join(site, f'{program}.html'), pages[program])

    pictures = {p: f'pictures/{p}.png' for p in PROGRAMS}
    write(os.path.join(site, 'index.html'),
          start_page(root, PROGRAMS, pictures, keys, BUNDLE, site_icon))

    # The web app: manifest and a service worker that keeps every file the
    # pages need, under a name that changes with their content.
    icons = [{'src': f'icons/{s}x{s}/{APP_ICON}.png', 'sizes': f'{s}x{s}', 'type': 'image/png'}
             for s in ICON_SIZES]
    manifest = {'name': APP_NAME, 'short_name': APP_NAME, 'lang': 'de', 'start_url': 'index.html',
                'scope': './', 'display': 'standalone', 'background_color': '#202020',
                'theme_color': '#303030', 'description': 'Vier Simulationen für den Physikunterricht',
                'icons': icons}
    write(os.path.join(site, 'manifest.webmanifest'), json.dumps(manifest, ensure_ascii=False, indent=1))
    cached = ['index.html', 'style.css', 'sim.js', 'manifest.webmanifest']
    for program in PROGRAMS:
        cached += [f'{program}.{ext}' for ext in ['html', 'js', 'wasm', 'data']]
    cached += [f'pictures/{p}.png' for p in PROGRAMS]
    cached += [f'icons/{s}x{s}/{name}.png' for s in ICON_SIZES for name in PROGRAMS + [APP_ICON]]
    digest = hashlib.sha256()
    for name in cached:
        digest.update(name.encode() + read(os.path.join(site, name), 'rb'))
    worker = read(os.path.join(root, 'web', 'sw.js'))
    worker = worker.replace('@VERSION@', digest.hexdigest()[:16]).replace('@FILES@', json.dumps(cached))
    write(os.path.join(site, 'sw.js'), worker)

    # Pages that open from disk, and the bundle of them.
    for program in PROGRAMS:
        icon = data_uri(os.path.join(icons_dir, '32x32', f'{program}.png'))
        write(os.path.join(site, 'offline', f'{program}.html'),
              single_file(site, program, pages[program], icon))
    bundle_pictures = {p: data_uri(os.path.join(pictures_dir, f'{p}.png')) for p in PROGRAMS}
    bundle_icon = data_uri(os.path.join(icons_dir, '32x32', f'{APP_ICON}.png'))
    bundle_index = start_page(root, PROGRAMS, bundle_pictures, keys, None, bundle_icon)
    style = read(os.path.join(site, 'style.css'))
    bundle_index = bundle_index.replace('<link rel="stylesheet" href="style.css">',
                                        f'<style>\n{style}</style>')
    bundle_index = re.sub(r'<link rel="manifest"[^>]*>\n?', '', bundle_index)
    write(os.path.join(site, 'offline', 'index.html'), bundle_index)
    with zipfile.ZipFile(os.path.join(site, BUNDLE), 'w', zipfile.ZIP_DEFLATED) as bundle:
        for name in ['index.html'] + [f'{p}.html' for p in PROGRAMS]:
            bundle.write(os.path.join(site, 'offline', name), f'{APP_NAME}/{name}')

    for program in PROGRAMS:
        served = sum(os.path.getsize(os.path.join(site, name))
                     for name in [f'{program}.{ext}' for ext in ['html', 'js', 'wasm', 'data']]
                     + ['sim.js', 'style.css'])
        single = os.path.getsize(os.path.join(site, 'offline', f'{program}.html'))
        print(f'   {program}: {served} bytes served, {single} bytes as a single file')
    print(f'   bundle: {os.path.getsize(os.path.join(site, BUNDLE))} bytes')


if __name__ == '__main__':
    main()
