"""The web app: its manifest and the service worker that keeps every file
the pages need, under a name that changes with their content."""
import hashlib
import json
import os

from .files import read, write
from .pages import number_word

APP_NAME = 'Physik-Simulationen'
APP_ICON = 'physik-simulationen'
ICON_SIZES = [16, 32, 48, 64, 128, 256]


def write_manifest(site, programs):
    icons = [{'src': f'icons/{s}x{s}/{APP_ICON}.png', 'sizes': f'{s}x{s}', 'type': 'image/png'}
             for s in ICON_SIZES]
    count = number_word(len(programs))
    manifest = {'name': APP_NAME, 'short_name': APP_NAME, 'lang': 'de', 'start_url': 'index.html',
                'scope': './', 'display': 'standalone', 'background_color': '#202020',
                'theme_color': '#303030',
                'description': f'{count[:1].upper()}{count[1:]} Simulationen für den Physikunterricht',
                'icons': icons}
    write(os.path.join(site, 'manifest.webmanifest'), json.dumps(manifest, ensure_ascii=False, indent=1))


def write_service_worker(root, site, programs):
    names = [program.name for program in programs]
    cached = ['index.html', 'style.css', 'sim.js', 'share.js', 'qrcode.js', 'manifest.webmanifest']
    for name in names:
        cached += [f'{name}.{ext}' for ext in ['html', 'js', 'wasm', 'data']]
    cached += [f'pictures/{name}.png' for name in names]
    cached += [f'icons/{s}x{s}/{name}.png' for s in ICON_SIZES for name in names + [APP_ICON]]
    digest = hashlib.sha256()
    for name in cached:
        digest.update(name.encode() + read(os.path.join(site, name), 'rb'))
    worker = read(os.path.join(root, 'web', 'sw.js'))
    worker = worker.replace('@VERSION@', digest.hexdigest()[:16]).replace('@FILES@', json.dumps(cached))
    write(os.path.join(site, 'sw.js'), worker)
