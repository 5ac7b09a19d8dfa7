"""The list of the programs (programs/list.txt): names, titles, descriptions;
and the reader of its block format, which the experiments' lists share."""
import os
from dataclasses import dataclass


@dataclass
class Program:
    name: str
    title: str
    description: str


def read_blocks(path):
    """The blocks of a list in the format of programs/list.txt, in order:
    each starts with "[name]", its lines are key=value; a dict per block
    with its name under 'name'."""
    blocks = []
    fields = None
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\r\n')
            if not line or line.startswith('#'):
                continue
            if line.startswith('[') and line.endswith(']'):
                fields = {'name': line[1:-1]}
                blocks.append(fields)
            elif '=' in line and fields is not None:
                key, value = line.split('=', 1)
                fields[key] = value
            else:
                raise ValueError(f'{path}: cannot read the line "{line}"')
    return blocks


def read_programs(root):
    """The programs in the order of the list."""
    blocks = read_blocks(os.path.join(root, 'programs', 'list.txt'))
    return [Program(p['name'], p['title'], p.get('description', '')) for p in blocks]
