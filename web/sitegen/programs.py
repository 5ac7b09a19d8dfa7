"""The list of the programs (programs/list.txt): names, titles, descriptions."""
import os
from dataclasses import dataclass


@dataclass
class Program:
    name: str
    title: str
    description: str


def read_programs(root):
    """The programs in the order of the list; each block starts with
    "[name]", its lines are key=value."""
    programs = []
    fields = None
    with open(os.path.join(root, 'programs', 'list.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\r\n')
            if not line or line.startswith('#'):
                continue
            if line.startswith('[') and line.endswith(']'):
                fields = {'name': line[1:-1]}
                programs.append(fields)
            elif '=' in line and fields is not None:
                key, value = line.split('=', 1)
                fields[key] = value
            else:
                raise ValueError(f'programs/list.txt: cannot read the line "{line}"')
    return [Program(p['name'], p['title'], p.get('description', '')) for p in programs]
