"""What a program page needs to know about the program's settings for
shared links (web/share.js): the settings file, its format, the program's
own default file and the values a link may carry. Also checks that the
experiments given as form values (programs/<program>/versuche/<name>/
<file>.formular) read back from their files with the same names and
values, so that links and experiments speak of the same fields."""
import base64
import os
import re
import subprocess
import sys

from . import headless

# chargefield's Lad_bild.rec: 24 bytes, little-endian; the names are those
# of the form's fields in the experiments' .formular files.
CHARGEFIELD_RECORD = [
    {'name': 'Kugel1_X', 'offset': 0, 'size': 4, 'kind': 'int'},
    {'name': 'Kugel1_Y', 'offset': 4, 'size': 4, 'kind': 'int'},
    {'name': 'Kugel2_X', 'offset': 8, 'size': 4, 'kind': 'int'},
    {'name': 'Kugel2_Y', 'offset': 12, 'size': 4, 'kind': 'int'},
    {'name': 'Ladung1', 'offset': 16, 'size': 2, 'kind': 'int'},
    {'name': 'Ladung2', 'offset': 18, 'size': 2, 'kind': 'int'},
    {'name': 'Probeladung', 'offset': 20, 'size': 2, 'kind': 'sign'},
    {'name': 'Farbmodus', 'offset': 22, 'size': 1, 'kind': 'unsigned'},
    {'name': 'Hohe_Aufloesung', 'offset': 23, 'size': 1, 'kind': 'yesno'},
]

# Per program: its settings file and either the record's fields, or the
# keys of its key=value file that stay on the computer (paths of drivers
# and editors) and keys the program reads that its own file does not have.
SHARED_SETTINGS = {
    'oscillo': {'file': 'Wippo.ini', 'private': ['Editor']},
    'franckhertz': {'file': 'ELK.ini', 'private': ['BGI_Pfad', 'Edit_Pfad']},
    'waves': {'file': 'Wogen.ini', 'private': ['BGI-Pfad', 'Editor'],
              'extra': ['Markiertes_Teilchen']},
    'chargefield': {'file': 'Lad_bild.rec', 'record': CHARGEFIELD_RECORD},
}


def link_name(key):
    """A key's name in a link: the key without the type in brackets that
    franckhertz's keys carry ("Sprungwert (Real)" -> "Sprungwert")."""
    return re.sub(r'\s*\([^()]*\)$', '', key)


def ini_keys(defaults, private, extra):
    """The keys of a key=value file (code page 437) a link may carry, in the
    file's order: {'name': name in the link, 'key': the key as the file's
    bytes, one character each}."""
    keys = []
    for line in defaults.split(b'\n'):
        match = re.match(rb'([^#;=\r\n][^=\r\n]*)=', line)
        if not match or match.group(1).decode('cp437') in private:
            continue
        key = match.group(1)
        keys.append({'name': link_name(key.decode('cp437')), 'key': key.decode('latin-1')})
    keys += [{'name': key, 'key': key} for key in extra]
    names = [k['name'] for k in keys]
    if len(set(n.lower() for n in names)) != len(names):
        sys.exit(f'make_site: the link names of the keys are not unique: {names}')
    return keys


def record_values(record, fields):
    """The fields of a record, as a link writes them."""
    values = {}
    for f in fields:
        number = int.from_bytes(record[f['offset']:f['offset'] + f['size']], 'little',
                                signed=f['kind'] != 'unsigned')
        if f['kind'] == 'sign':
            values[f['name']] = '-' if number < 0 else '+'
        elif f['kind'] == 'yesno':
            values[f['name']] = 'j' if number else 'n'
        else:
            values[f['name']] = str(number)
    return values


def settings_description(host_build, program, files):
    """The page's description of the program's settings (None for a
    program without shared links); files: the page's own files, in the
    working directory of the run that writes the defaults."""
    shared = SHARED_SETTINGS.get(program)
    if not shared:
        return None
    name = shared['file']
    defaults = files.get(name)
    if defaults is None:
        defaults = headless.file_after_run(host_build, program, '', name, files, binary=True)
    description = {'file': name, 'defaults': base64.b64encode(defaults).decode('ascii')}
    if 'record' in shared:
        description.update(format='record', size=len(defaults), fields=shared['record'])
    else:
        description.update(format='ini', keys=ini_keys(defaults, shared.get('private', []),
                                                       shared.get('extra', [])))
    return description


def check_form_values(root, program, experiments):
    """Every experiment given as form values reads back with them."""
    shared = SHARED_SETTINGS.get(program, {})
    if 'record' not in shared:
        return
    for experiment in experiments:
        source = os.path.join(root, 'programs', program, 'versuche', experiment.name,
                              shared['file'] + '.formular')
        if not os.path.exists(source):
            continue
        with open(source, encoding='utf-8') as f:
            typed = dict(line.strip().split('=', 1) for line in f
                         if line.strip() and not line.startswith('#'))
        read = record_values(experiment.files[shared['file']], shared['record'])
        if typed != read:
            sys.exit(f'make_site: {source} does not read back from its {shared["file"]}: '
                     f'{typed} != {read}')


QR_CODE_SCRIPT = 'qrcode.js'


def bundle_qr_code(root, site):
    """SITE/qrcode.js: the QR code library from npm (web/node_modules,
    installed by build.sh) bundled for the browser with esbuild."""
    web = os.path.join(root, 'web')
    esbuild = os.path.join(web, 'node_modules', '.bin', 'esbuild')
    if not os.path.exists(esbuild):
        sys.exit('make_site: web/node_modules lacks esbuild (npm ci in web/)')
    result = subprocess.run([esbuild, os.path.join(web, 'qrcode_entry.js'), '--bundle', '--minify',
                             '--format=iife', '--platform=browser', '--log-level=warning',
                             '--banner:js=/* qrcode (npm), MIT licence; bundled by esbuild */',
                             f'--outfile={os.path.join(site, QR_CODE_SCRIPT)}'],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'make_site: esbuild failed: {result.stderr}')
