"""The pages that open from disk (everything inside one file each) and the
offline bundle of them with its start page."""
import base64
import os
import re
import sys
import zipfile

from .files import data_uri, inline_script, inline_style, read, write
from .pages import start_page
from .webapp import APP_ICON, APP_NAME

BUNDLE = 'physik-simulationen-offline.zip'


def single_file(site, program, page, icon):
    """The page with its style, scripts, wasm and data inside."""
    page = inline_style(page, read(os.path.join(site, 'style.css')))
    page = re.sub(r'<link rel="(?:manifest|preload)"[^>]*>\n?', '', page)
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
    share_js = read(os.path.join(site, 'share.js'))
    program_js = read(os.path.join(site, f'{program}.js'))
    page = page.replace('<script src="sim.js"></script>',
                        inline_script(embedded) + '\n' + inline_script(sim_js))
    # Experiments work from disk too; a link to share needs a web server,
    # so the QR code library (loaded by share.js only there) stays out.
    page = page.replace('<script src="share.js"></script>', inline_script(share_js))
    page = page.replace(f'<script src="{program}.js" async></script>', inline_script(program_js))
    if f'src="{program}.js"' in page or 'src="sim.js"' in page or 'src="share.js"' in page:
        sys.exit(f'make_site: {program}: a script of the page was not inlined')
    return page


def write_offline(root, site, host_build, programs, pages, keys, experiments):
    """SITE/offline: a single-file page per program and the bundle's start
    page; SITE/BUNDLE: the zip of them."""
    pictures_dir = os.path.join(host_build, 'pictures')
    icons_dir = os.path.join(host_build, 'icons')
    names = [program.name for program in programs]
    for name in names:
        icon = data_uri(os.path.join(icons_dir, '32x32', f'{name}.png'))
        write(os.path.join(site, 'offline', f'{name}.html'), single_file(site, name, pages[name], icon))
    bundle_pictures = {name: data_uri(os.path.join(pictures_dir, f'{name}.png')) for name in names}
    bundle_icon = data_uri(os.path.join(icons_dir, '32x32', f'{APP_ICON}.png'))
    bundle_index = start_page(root, programs, bundle_pictures, keys, None, bundle_icon, experiments)
    bundle_index = inline_style(bundle_index, read(os.path.join(site, 'style.css')))
    bundle_index = re.sub(r'<link rel="manifest"[^>]*>\n?', '', bundle_index)
    write(os.path.join(site, 'offline', 'index.html'), bundle_index)
    with zipfile.ZipFile(os.path.join(site, BUNDLE), 'w', zipfile.ZIP_DEFLATED) as bundle:
        for name in ['index.html'] + [f'{name}.html' for name in names]:
            bundle.write(os.path.join(site, 'offline', name), f'{APP_NAME}/{name}')
