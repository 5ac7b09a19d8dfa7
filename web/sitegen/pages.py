"""The start page and the program pages, from the templates in web/."""
import html
import os
import re

from . import key_lists
from .files import json_block, read

# German number words, for the texts that say how many programs there are.
NUMBER_WORDS = ['null', 'ein', 'zwei', 'drei', 'vier', 'fünf', 'sechs', 'sieben', 'acht', 'neun',
                'zehn', 'elf', 'zwölf']


def number_word(count):
    return NUMBER_WORDS[count] if count < len(NUMBER_WORDS) else str(count)


def program_page(root, program, files, screens):
    """A program's page; files: the page's settings files and the entries
    it fills (the JSON block the page reads); screens: the program's key
    lists, which give the page its buttons."""
    page = read(os.path.join(root, 'web', 'program.html'))
    return (page.replace('@PROGRAM@', program.name).replace('@TITLE@', program.title)
            .replace('@INITIAL_FILES@', json_block(files))
            .replace('@KEY_BUTTONS@', key_lists.buttons_html(program.name, screens)))


def experiments_html(name, experiments):
    """The start page's list of a program's prepared experiments, each a
    link that opens the program's page with it."""
    if not experiments:
        return ''
    items = ''.join(f'<li><a href="{name}.html?versuch={html.escape(e.name)}">{html.escape(e.title)}</a>: '
                    f'{html.escape(e.observe)}</li>' for e in experiments)
    return f'\n      <div class="lessons"><strong>Versuche</strong><ul>{items}</ul></div>'


def start_page(root, programs, pictures, keys, bundle_link, icon, experiments=None):
    """The start page; pictures maps a program's name to the picture's
    address, keys to its key lists (key_lists.screen_lists), experiments
    to its prepared experiments; bundle_link: the offline bundle's address,
    or None for a page without the download."""
    experiments = experiments or {}
    items = []
    for program in programs:
        name = program.name
        title = html.escape(program.title)
        note = read(os.path.join(root, 'docs', 'hinweise', f'{name}.txt')).strip()
        note_html = '</p><p>'.join(html.escape(' '.join(part.split()))
                                   for part in re.split(r'\n\s*\n', note))
        key_html = key_lists.lists_html(keys[name])
        picture = (f'<a href="{name}.html"><img src="{pictures[name]}" '
                   f'alt="Bild aus dem Programm {title}"></a>')
        items.append(f'''  <section class="program" id="{name}">
    {picture}
    <div>
      <h2><a href="{name}.html">{title}</a></h2>
      <p>{html.escape(program.description)}</p>{experiments_html(name, experiments.get(name))}
      <details><summary>Tasten</summary>{key_html}</details>
      <details><summary>Hinweis für Lehrkräfte</summary><p>{note_html}</p></details>
    </div>
  </section>''')
    page = read(os.path.join(root, 'web', 'index.html'))
    download = ''
    if bundle_link:
        download = (f'<p class="download"><a href="{bundle_link}" download>Offline-Paket herunterladen</a> '
                    f'(ZIP): Startseite und die {number_word(len(programs))} Programme als einzelne '
                    'Dateien, für den USB-Stick '
                    'oder die Lernplattform. Entpacken und <code>index.html</code> öffnen – ohne Internet '
                    'und ohne Installation.</p>')
    return (page.replace('@PROGRAMS@', '\n'.join(items)).replace('@DOWNLOAD@', download)
            .replace('@ICON@', icon))
