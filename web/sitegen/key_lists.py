"""The key lists of the start page, in the programs' own words: each
program runs headless with a short key script, and its help texts, key bar
and graphics texts are taken from the snapshot."""
import re

from . import headless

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


def key_lines(host_build, program, files):
    """What the keys do, in the program's own words; files (name: bytes)
    are the page's settings files, in the working directory of each run."""
    lines = []
    for script, source, kind in KEY_SOURCES.get(program, []):
        content = headless.file_after_run(host_build, program, script, source, files)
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
