"""The keys of each program, screen by screen, in the programs' own words:
each program runs headless with a short key script per screen, and the keys
are read from its help boxes, menus, key bar and the texts on its pictures.
The same lists make the start page's key lists and the buttons of the
program's page, each button with a short label from them.

A screen's list holds each key once, in the order the screen names them.
Where a program uses a key without naming it (a form's Enter and arrows,
waves' step on any key, chargefield's Esc in the picture), the page names it
in a few words of its own; where a program names keys in a sentence, the
list says which keys the sentence names and in which words, and the build
stops when the sentence no longer names them."""
import html
import re
from dataclasses import dataclass, field

from . import headless

# A button's label is at most this long; a longer text of the program needs
# a short form in SHORT_LABELS.
MAX_LABEL = 24

# How a key is shown on the start page and on its button, by its name in
# key scripts (web/tests and the machine use the same names).
KEY_CAPS = {'Esc': 'Esc', 'Enter': 'Enter', 'Space': 'Leertaste', 'Up': '↑', 'Down': '↓',
            'Left': '←', 'Right': '→'}
# The program's names of keys, as the key-script names.
PROGRAM_KEY_NAMES = {'ESC': 'Esc', 'SPACE': 'Space', 'LEERTASTE': 'Space', 'ENTER': 'Enter'}


@dataclass
class Entry:
    """One line of a screen's list: the keys (key-script names, or single
    characters the key types), what they do, and the button labels that
    differ from the text."""
    keys: tuple
    text: str
    labels: dict = field(default_factory=dict)
    shown_keys: str = ''  # how the line names its keys, when not by the keys' caps
    from_key_bar: bool = False  # a key bar's label: the button's, for a key named before


@dataclass
class Screen:
    title: str
    sources: list


# --- where the keys are named ------------------------------------------------------

@dataclass
class GraphicsTexts:
    """The graphics texts that name keys ("p=Pause", "F5/F6 +/- P1") after
    script; with since, only texts that a run of since did not write (the
    screen before this one)."""
    script: str
    since: str = None


@dataclass
class BiosTexts:
    """The same in mode 13h's text cells of the screen after script."""
    script: str


@dataclass
class HelpRows:
    """Each row "KEY : text" of the message box on top after script."""
    script: str


@dataclass
class Menu:
    """The frames on the text screen after script that name a function key
    ("Bitte drücken Sie F1 für die Simulation einer Transversalwelle!")."""
    script: str


@dataclass
class KeyBar:
    """The labels of the function-key bar after script: the buttons' labels
    of keys named before, else entries of their own."""
    script: str


@dataclass
class Sentence:
    """A message box after script that names keys in a sentence: named
    lists (keys, the words of the box that name them, the list's text, the
    button labels)."""
    script: str
    named: list


@dataclass
class PageWords:
    """Keys the program uses without naming them on this screen."""
    entries: list


def _form(yes_no_fields, esc_text=None):
    """The keys of a form of the toolbox that the program does not name:
    the arrows and Enter move between the fields, "j" and "n" answer its
    yes/no fields, Esc leaves the form (esc_text: what that does, unless
    the program says it)."""
    entries = [Entry(('Up', 'Down'), 'voriges / nächstes Feld',
                     {'Up': 'voriges Feld', 'Down': 'nächstes Feld'}),
               Entry(('Enter',), 'Wert übernehmen, nächstes Feld', {'Enter': 'weiter'}),
               Entry(('j', 'n'), f'ja / nein in {yes_no_fields}', {'j': 'ja', 'n': 'nein'})]
    if esc_text:
        entries.append(Entry(('Esc',), esc_text, {'Esc': 'Ende'}))
    return PageWords(entries)


_ENTER7 = 'Enter Enter Enter Enter Enter Enter Enter'
_COLOUR_FIELD = 'Down Down Down Down Down Down Down F1'
_RESOLUTION_FIELD = 'Down Down Down Down Down Down Down Down F1'
_QUIT_FIELD = 'Down Down Down Down Down Down Down Down Down F1'

SCREENS = {
    'oscillo': [
        Screen('Eingabe der Werte', [_form('„Beenden ?“', 'Programm beenden')]),
        Screen('Zeiger', [GraphicsTexts(_ENTER7)]),
        Screen('Liniendiagramm (d)', [GraphicsTexts(_ENTER7 + ' "d"', since=_ENTER7)]),
    ],
    'franckhertz': [
        Screen('Röhre', [HelpRows('F1')]),
        Screen('Kennlinie (k)', [GraphicsTexts('"k"', since='')]),
    ],
    'waves': [
        Screen('Menü', [Menu(''), KeyBar(''),
                        PageWords([Entry(('Esc',), 'Ende (wie F10)', {'Esc': 'Ende'})])]),
        Screen('Frage „Schluß machen?“ (F10, Esc)', [
            Sentence('F10', [(('j', 'n'), '(J/N)', 'ja / nein', {'j': 'ja', 'n': 'nein'})])]),
        Screen('Welle (F1, F2, F3)', [
            GraphicsTexts('F1', since=''), GraphicsTexts('F2', since=''),
            GraphicsTexts('F3', since=''),
            PageWords([Entry(('Space',), 'ein Schritt', {'Space': 'Schritt'},
                             shown_keys='jede andere Taste')])]),
    ],
    'chargefield': [
        Screen('Eingabe', [_form('„hohe Auflösung“ und „Beenden ?“'), KeyBar(''),
                           Sentence(_QUIT_FIELD, [(('Esc',), 'ESC', 'Programm verlassen',
                                                   {'Esc': 'Ende'})])]),
        Screen('Bild (F10)', [
            Sentence(_RESOLUTION_FIELD + ' Enter', [
                (('h',), '"h"', 'neu mit hoher Auflösung', {'h': 'hohe Auflösung'}),
                (('l',), '"l"', 'neu mit niedriger Auflösung', {'l': 'niedrige Auflösung'})]),
            Sentence(_COLOUR_FIELD + ' Enter Enter Enter', [
                (('1', '2', '3', '4', '5', '6'), '[1,2,3,4,5,6]', 'Farbmodus',
                 {str(n): f'Farbmodus {n}' for n in range(1, 7)}),
                (('Space',), 'Leertaste', 'nächster Farbmodus', {'Space': 'Farbmodus'}),
                (('+', '-'), '"+" bzw "-"', 'Farbskala umdrehen',
                 {'+': 'Farbskala normal', '-': 'Farbskala umgedreht'})]),
            Sentence(_COLOUR_FIELD + ' Enter Enter Enter Enter', [
                (('Left', 'Up', 'Down', 'Right'), 'Pfeiltasten', 'Sonde', {}),
                (('v',), '"v"', 'Verlauf längs der Linie durch beide Kugeln',
                 {'v': 'Verlauf'})]),
            PageWords([Entry(('Esc', 'Enter'), 'nimmt die Sonde weg, sonst zurück zur Eingabe',
                             {'Esc': 'zurück', 'Enter': 'zurück'})])]),
        Screen('Verlauf (v)', [BiosTexts('F10 "v"')]),
    ],
}

# Short button labels for program texts longer than MAX_LABEL.
SHORT_LABELS = {
    'oscillo': {'2 Vektoren & resultierender Vektor': 'resultierender Vektor'},
    'franckhertz': {'zeigt diese Hilfe an': 'Hilfe',
                    'neue Berechnung für aktuelles Ub': 'neu berechnen',
                    'erhöht Ub um einen bestimmten Wert': 'Ub',
                    'erniedriegt Ub um einen bestimmten Wert': 'Ub',
                    'ermöglicht das Editieren der Konfiguartionsdatei': 'Editieren',
                    'misst die Kennlinie I(Ub)': 'Kennlinie',
                    'beendet das Programm': 'Ende'},
}

# A key name at the start of a graphics text ("F1=", "F5/F6 ", "ESC=",
# "ALT-X=", "p="): a function key or ESC before "=" or a blank, a letter
# only before "=".
_KEY_AT = r'(?:F\d+(?:/F\d+)?|ESC|ALT-[A-Z])(?:=|\s)|[a-z]='
# A value shown behind a key text (": 12.00").
_VALUE = r'\s*:\s*-?[\d.]+$'


def key_name(token):
    """The key-script name of a key as a program names it."""
    token = token.strip()
    upper = token.upper()
    if upper in PROGRAM_KEY_NAMES:
        return PROGRAM_KEY_NAMES[upper]
    if re.fullmatch(r'F\d+', upper):
        return upper
    if re.fullmatch(r'ALT-[A-Z]', upper):
        return 'Alt-' + upper[4]
    if len(token) == 1:
        return token
    raise ValueError(f'key_lists: no key named "{token}"')


def cap(key):
    return KEY_CAPS.get(key, key)


def texts_entries(text):
    """The entries of one graphics text: "p=Pause s=Reset" gives two; a
    value shown behind one (": 98") is the current one and not taken."""
    text = re.sub(r'\s+', ' ', text.strip())
    starts = [m.start() for m in re.finditer(rf'(?:^|(?<=\s))(?:{_KEY_AT})', text)]
    entries = []
    for begin, end in zip(starts, starts[1:] + [len(text)]):
        part = re.sub(_VALUE, '', text[begin:end].strip())
        match = re.match(r'(\S+?)(?:=\s*|\s+)(.*)$', part)
        if not match:
            continue
        keys = tuple(key_name(k) for k in match.group(1).rstrip('=').split('/'))
        entries.append(Entry(keys, match.group(2).strip()))
    return entries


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


class Runs:
    """The program's headless runs, each key script once."""

    def __init__(self, host_build, program, files):
        self.host_build, self.program, self.files = host_build, program, files
        self.cache = {}

    def file(self, script, name):
        if (script, name) not in self.cache:
            self.cache[(script, name)] = headless.file_after_run(
                self.host_build, self.program, script, name, self.files)
        return self.cache[(script, name)]

    def graphics_texts(self, script):
        """(y, x, text) of each graphics text the run wrote."""
        found = []
        for row in self.file(script, 'text.log').split('\n'):
            fields = row.split(' ', 6)
            if len(fields) == 7:
                found.append((int(fields[2]), int(fields[1]), fields[6]))
        return found


def source_entries(runs, source):
    """The entries a source gives, and for a key bar the labels it gives."""
    if isinstance(source, GraphicsTexts):
        texts = runs.graphics_texts(source.script)
        if source.since is not None:
            before = set(runs.graphics_texts(source.since))
            texts = [t for t in texts if t not in before]
        entries = []
        for _, _, text in sorted(set(texts)):
            entries += texts_entries(text)
        return entries
    if isinstance(source, BiosTexts):
        entries = []
        for row in runs.file(source.script, 'final.txt').split('\n'):
            entries += texts_entries(row)
        return entries
    if isinstance(source, HelpRows):
        entries = []
        for row in frames(runs.file(source.script, 'final.txt').split('\n'))[-1]:
            match = re.match(r'(\S+)\s*:\s*(.+)$', row)
            if match:
                entries.append(Entry((key_name(match.group(1)),), match.group(2)))
        return entries
    if isinstance(source, Menu):
        entries = []
        for rows in frames(runs.file(source.script, 'final.txt').split('\n')):
            text = joined(rows)
            match = (re.match(r'Bitte drücken Sie (F\d+) für die (.+?)!?$', text) or
                     re.match(r'(F\d+) (?:\[.\] )?(.+)$', text))
            if match:
                entries.append(Entry((match.group(1),), match.group(2)))
        return entries
    if isinstance(source, KeyBar):
        bar = runs.file(source.script, 'final.txt').rstrip('\n').split('\n')[-1]
        return [Entry((f'F{number}',), label, {f'F{number}': label}, from_key_bar=True)
                for number, label in re.findall(r'(\d+)([^\d\s█]+)', bar)]
    if isinstance(source, Sentence):
        boxes = [joined(rows) for rows in frames(runs.file(source.script, 'final.txt').split('\n'))]
        entries = []
        for keys, words, text, labels in source.named:
            if not any(words in box for box in boxes):
                raise SystemExit(f'make_site: {runs.program}: no box after [{source.script}] '
                                 f'names {words} any more: {boxes}')
            entries.append(Entry(tuple(keys), text, dict(labels)))
        return entries
    if isinstance(source, PageWords):
        return [Entry(e.keys, e.text, dict(e.labels), e.shown_keys) for e in source.entries]
    raise TypeError(source)


def screen_lists(host_build, program, files):
    """Each screen of the program with its entries: [(title, [Entry])].
    files (name: bytes) are the page's settings files, in the working
    directory of each run."""
    runs = Runs(host_build, program, files)
    screens = []
    for screen in SCREENS.get(program, []):
        entries = []
        for source in screen.sources:
            for entry in source_entries(runs, source):
                known = [e for e in entries if set(e.keys) & set(entry.keys)]
                if entry.from_key_bar and known:
                    # The key bar's label of a key named before is its
                    # button's label; a key named only there is an entry.
                    for key in entry.keys:
                        known[0].labels.setdefault(key, entry.labels[key])
                    continue
                if known:
                    if any(e.keys == entry.keys and e.text == entry.text for e in known):
                        continue  # the same line again (another picture of the kind)
                    if len(entry.keys) == 1:
                        # Named again with another meaning on the same screen.
                        known[0].text += ' / ' + entry.text
                        continue
                    # A pair with a key named before ("F4/F3 Trace-Modus"
                    # after "F3=..."): the line names the other key only.
                    new_keys = tuple(k for k in entry.keys if not any(k in e.keys for e in known))
                    if not new_keys:
                        continue
                    labels = {k: label_of(program, entry, k) for k in new_keys}
                    entry = Entry(new_keys, entry.text, labels, entry.shown_keys)
                entries.append(entry)
        screens.append((screen.title, entries))
    return screens


def label_of(program, entry, key):
    """The short label of key in entry: the entry's own, a pair's half
    ("F5/F6 +/- P1": "+ P1" and "- P1"), or the text, shortened."""
    if key in entry.labels:
        return entry.labels[key]
    text = entry.text
    if len(entry.keys) > 1:
        first, _, rest = text.partition(' ')
        halves = first.split('/')
        if len(halves) == len(entry.keys):
            return (halves[entry.keys.index(key)] + (' ' + rest if rest else '')).strip()
    text = SHORT_LABELS.get(program, {}).get(text, text)
    if len(text) > MAX_LABEL:
        raise SystemExit(f'make_site: {program}: "{text}" is too long for the button of {key}; '
                         'give it a short form in SHORT_LABELS')
    return text


@dataclass
class Button:
    key: str
    label: str
    meanings: list  # (screen title, what the key does there)


def buttons(program, screens):
    """One button per key, in the order the screens name them; a key with
    several meanings has them all in its label, apart by " / "."""
    found = {}
    for title, entries in screens:
        labelled = set()  # on one screen the first line that names a key labels it
        for entry in entries:
            for key in entry.keys:
                button = found.setdefault(key, Button(key, '', []))
                button.meanings.append((title, entry.text))
                if key in labelled:
                    continue
                labelled.add(key)
                label = label_of(program, entry, key)
                labels = button.label.split(' / ') if button.label else []
                if label not in labels:
                    button.label = ' / '.join(labels + [label])
    return list(found.values())


# --- HTML --------------------------------------------------------------------------

def entry_keys_html(entry):
    if entry.shown_keys:
        return html.escape(entry.shown_keys)
    return '/'.join(f'<kbd>{html.escape(cap(k))}</kbd>' for k in entry.keys)


def lists_html(screens):
    """The start page's key lists, one per screen."""
    parts = []
    for title, entries in screens:
        items = ''.join(f'<li>{entry_keys_html(e)} {html.escape(e.text)}</li>' for e in entries)
        parts.append(f'<p class="screen">{html.escape(title)}</p><ul class="keys">{items}</ul>')
    return ''.join(parts)


def button_html(button):
    """A page button: a named key goes as its key-script name, a character
    as the text it types."""
    kind = 'data-key' if len(button.key) > 1 else 'data-text'
    what = '; '.join(f'{title}: {text}' for title, text in button.meanings)
    return (f'<button type="button" {kind}="{html.escape(button.key)}" '
            f'title="{html.escape(what)}" aria-label="{html.escape(cap(button.key))}: '
            f'{html.escape(button.label)}"><kbd>{html.escape(cap(button.key))}</kbd> '
            f'{html.escape(button.label)}</button>')


def buttons_html(program, screens):
    return '\n    '.join(button_html(b) for b in buttons(program, screens))
