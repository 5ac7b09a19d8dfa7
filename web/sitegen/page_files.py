"""The settings files a page brings along for its working directory, and
the entries it fills in where an earlier visit left them empty."""
import os
import re

from . import headless

# Made by the page itself from a key script in a fresh directory, beside
# the files the build let the programs write (build/programs/<name>/,
# waves' Wogen.ini): franckhertz writes its commented ELK.ini and oscillo
# its Wippo.ini key by key at their first start, each key a replacement of
# the whole file, which costs a first visit a quarter of a second in the
# browser, and chargefield its Lad_bild.rec; the page brings the same files
# along, so that a first visit shows the first screen sooner.
PAGE_ONLY_FILES = {
    'oscillo': [('Wippo.ini', '')],
    'franckhertz': [('ELK.ini', '')],
    'chargefield': [('Lad_bild.rec', '')],
}
# Keys of those files that the page fills in an existing file where they
# are empty (an earlier visit answered waves' question with Enter, which
# stores an empty directory and brings the question back every time).
FILLED_KEYS = {
    'waves': {'Wogen.ini': ['BGI-Pfad']},
}


def page_files(host_build, program):
    """The files (name: bytes) a program's page brings along."""
    files = {}
    prepared = os.path.join(host_build, 'programs', program)
    if os.path.isdir(prepared):
        for name in sorted(os.listdir(prepared)):
            with open(os.path.join(prepared, name), 'rb') as f:
                files[name] = f.read()
    for name, script in PAGE_ONLY_FILES.get(program, []):
        files[name] = headless.file_after_run(host_build, program, script, name, binary=True)
    return files


def filled_entries(program, files):
    """For each file with keys to fill: the values the page's files give."""
    return {name: {key: re.search(rf'^{re.escape(key)}=(.*?)\r?$', files[name].decode('latin-1'),
                                  re.M).group(1)
                   for key in keys}
            for name, keys in FILLED_KEYS.get(program, {}).items()}
