"""Reading and writing the site's files, and files inside a page."""
import base64
import json
import os


def read(path, mode='r'):
    with open(path, mode, **({} if 'b' in mode else {'encoding': 'utf-8'})) as f:
        return f.read()


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb' if isinstance(content, bytes) else 'w',
              **({} if isinstance(content, bytes) else {'encoding': 'utf-8'})) as f:
        f.write(content)


def data_uri(path, kind='image/png'):
    return f'data:{kind};base64,' + base64.b64encode(read(path, 'rb')).decode('ascii')


def inline_script(code):
    return '<script>' + code.replace('</script', '<\\/script') + '</script>'


def inline_style(page, style):
    """The page with the site's style sheet inside instead of linked."""
    return page.replace('<link rel="stylesheet" href="style.css">', f'<style>\n{style}</style>')


def json_block(value):
    return json.dumps(value, ensure_ascii=True).replace('</', '<\\/')
