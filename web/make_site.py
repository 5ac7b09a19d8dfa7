#!/usr/bin/env python3
"""Puts the browser site together from the builds (called by build.sh).

Makes in SITE: the start page, one page per program with its script, wasm
and data files, the web app's manifest and service worker, the icons and
pictures; in SITE/offline one self-contained page per program (everything
inlined, runs when opened from disk) and the offline bundle
physik-simulationen-offline.zip (start page and the program pages).

The programs, their titles and descriptions come from programs/list.txt,
the teachers' notes from docs/hinweise/<program>.txt; the pictures, icons,
the settings files a page brings along (build/programs/<program>/) and the
prepared experiments (build/versuche/<program>/) from the native build.
The parts are in sitegen/: the settings files of the pages (page_files),
the key lists read from the programs themselves, which also label the
pages' buttons (key_lists, by way of headless), the experiments
(experiments), what shared links need and the QR code library (share),
the page templates (pages), the web app (webapp) and the pages from disk
with their bundle (offline).

Usage: make_site.py ROOT WASM_BUILD HOST_BUILD SITE
"""
import base64
import os
import shutil
import sys

from sitegen import experiments, key_lists, offline, page_files, pages, share, webapp
from sitegen.files import write
from sitegen.programs import read_programs


def main():
    root, wasm_build, host_build, site = (os.path.abspath(arg) for arg in sys.argv[1:5])
    programs = read_programs(root)
    os.makedirs(site, exist_ok=True)
    for name in ['style.css', 'sim.js', 'share.js']:
        shutil.copy(os.path.join(root, 'web', name), site)
    share.bundle_qr_code(root, site)

    # Pictures and icons made by the headless machine at build time.
    pictures_dir = os.path.join(host_build, 'pictures')
    icons_dir = os.path.join(host_build, 'icons')
    if not os.path.isdir(pictures_dir) or not os.path.isdir(icons_dir):
        sys.exit(f'make_site: no pictures and icons in {host_build} (target sim_pictures)')
    shutil.copytree(pictures_dir, os.path.join(site, 'pictures'), dirs_exist_ok=True)
    shutil.copytree(icons_dir, os.path.join(site, 'icons'), dirs_exist_ok=True)
    site_icon = f'icons/32x32/{webapp.APP_ICON}.png'

    files = {p.name: page_files.page_files(host_build, p.name) for p in programs}
    keys = {p.name: key_lists.screen_lists(host_build, p.name, files[p.name]) for p in programs}
    lessons = {p.name: experiments.read_experiments(host_build, p.name) for p in programs}
    program_pages = {}
    for program in programs:
        name = program.name
        for ext in ['js', 'wasm', 'data']:
            shutil.copy(os.path.join(wasm_build, name, f'{name}.{ext}'), site)
        # The tests give the headless runs the same files as the page.
        for file_name, content in files[name].items():
            write(os.path.join(host_build, 'web-initial', name, file_name), content)
        encoded = {file_name: base64.b64encode(content).decode('ascii')
                   for file_name, content in files[name].items()}
        fill = page_files.filled_entries(name, files[name])
        share.check_form_values(root, name, lessons[name])
        page_lessons = {e.name: {'title': e.title, 'observe': e.observe,
                                 'files': {n: base64.b64encode(c).decode('ascii')
                                           for n, c in e.files.items()}}
                        for e in lessons[name]}
        program_pages[name] = pages.program_page(
            root, program, {'files': encoded, 'fill': fill, 'versuche': page_lessons,
                            'settings': share.settings_description(host_build, name, files[name])},
            keys[name])
        write(os.path.join(site, f'{name}.html'), program_pages[name])

    pictures = {p.name: f'pictures/{p.name}.png' for p in programs}
    write(os.path.join(site, 'index.html'),
          pages.start_page(root, programs, pictures, keys, offline.BUNDLE, site_icon, lessons))
    webapp.write_manifest(site, programs)
    webapp.write_service_worker(root, site, programs)
    offline.write_offline(root, site, host_build, programs, program_pages, keys, lessons)

    for program in programs:
        name = program.name
        served = sum(os.path.getsize(os.path.join(site, file_name))
                     for file_name in [f'{name}.{ext}' for ext in ['html', 'js', 'wasm', 'data']]
                     + ['sim.js', 'share.js', 'style.css'])
        single = os.path.getsize(os.path.join(site, 'offline', f'{name}.html'))
        print(f'   {name}: {served} bytes served, {single} bytes as a single file')
    print(f'   bundle: {os.path.getsize(os.path.join(site, offline.BUNDLE))} bytes')


if __name__ == '__main__':
    main()
