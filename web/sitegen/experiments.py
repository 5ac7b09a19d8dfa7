"""The programs' prepared experiments, as the native build made them
(build/versuche/<program>/: the list versuche.txt and a folder of files per
experiment), for the program pages and the start page."""
import os
from dataclasses import dataclass, field

from .programs import read_blocks


@dataclass
class Experiment:
    name: str
    title: str
    observe: str
    files: dict = field(default_factory=dict)  # name: bytes


def read_experiments(host_build, program):
    """The experiments of program, in the order of its list."""
    folder = os.path.join(host_build, 'versuche', program)
    listing = os.path.join(folder, 'versuche.txt')
    if not os.path.exists(listing):
        return []
    experiments = []
    for block in read_blocks(listing):
        experiment = Experiment(block['name'], block['title'], block['observe'])
        files_dir = os.path.join(folder, experiment.name)
        for name in sorted(os.listdir(files_dir)):
            with open(os.path.join(files_dir, name), 'rb') as f:
                experiment.files[name] = f.read()
        experiments.append(experiment)
    return experiments
