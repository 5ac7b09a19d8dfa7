"""Runs a program of the native build headless, as the site needs it: in a
fresh working directory with the driver files and the files the page
brings along, with a key script and a fixed seed."""
import os
import shutil
import subprocess
import sys
import tempfile


def fresh_directory(host_build, files=None):
    """A new directory with the driver files and files (name: bytes)."""
    directory = tempfile.mkdtemp(prefix='sim-site-')
    driver_dir = os.path.join(host_build, 'bgi')
    for name in os.listdir(driver_dir):
        shutil.copy(os.path.join(driver_dir, name), directory)
    for name, content in (files or {}).items():
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(content)
    return directory


def run_headless(host_build, program, script, directory):
    """Runs a program headless in directory; stops the site's build when it
    ends other than by itself or with its script used up."""
    env = dict(os.environ, SIM_DISPLAY='headless', SIM_KEYS=script, SIM_SEED='1', PATH='')
    result = subprocess.run([os.path.join(host_build, program, program)], cwd=directory, env=env,
                            capture_output=True, timeout=120)
    if result.returncode not in (0, 124):
        sys.exit(f'make_site: {program} [{script}] ended with {result.returncode}: '
                 f'{result.stderr.decode(errors="replace")}')


def file_after_run(host_build, program, script, name, files=None, binary=False):
    """The file name that a run with script leaves in a fresh directory."""
    directory = fresh_directory(host_build, files)
    try:
        run_headless(host_build, program, script, directory)
        with open(os.path.join(directory, name), 'rb' if binary else 'r',
                  **({} if binary else {'encoding': 'utf-8'})) as f:
            return f.read()
    finally:
        shutil.rmtree(directory, ignore_errors=True)
