#!/usr/bin/python3
"""Finishes the page's static folder once it is linked: tells index.html the sizes
of index.js and index.wasm (the loading message counts towards them, whatever
encoding the server sends), has it ask for index.wasm at once, beside index.js, and
leaves a precompressed copy of every file beside it for a static host that serves
them (.gz always, .br where a brotli program is given).

    finish_folder.py FOLDER [BROTLI]
"""

import gzip
import json
import pathlib
import subprocess
import sys

SIZES_MARK = 'null /*kvt8-load-sizes*/'
PRELOAD_MARK = '<!--kvt8-preload-->'
COMPRESSED = ('index.html', 'index.js', 'index.wasm', 'index.data', 'song.wasm')


def main():
    folder = pathlib.Path(sys.argv[1])
    brotli = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    page = folder / 'index.html'
    html = page.read_text(encoding='utf-8')
    sizes = {name: (folder / name).stat().st_size for name in ('index.js', 'index.wasm')}
    if SIZES_MARK not in html or PRELOAD_MARK not in html:
        sys.exit(f'{page}: the marks the build fills in are missing')
    html = html.replace(SIZES_MARK, json.dumps(sizes))
    html = html.replace(PRELOAD_MARK,
                        '<link rel="preload" href="index.wasm" as="fetch" crossorigin="anonymous">')
    page.write_text(html, encoding='utf-8')
    for name in COMPRESSED:
        source = folder / name
        if not source.exists():
            continue
        # mtime 0 and no name inside: the same bytes give the same file.
        with open(folder / (name + '.gz'), 'wb') as out:
            with gzip.GzipFile(filename='', mode='wb', compresslevel=9, fileobj=out,
                               mtime=0) as zipped:
                zipped.write(source.read_bytes())
        if brotli:
            target = folder / (name + '.br')
            subprocess.run([brotli, '--force', '--best', '--no-copy-stat', '-o', str(target),
                            str(source)], check=True)
            target.chmod(0o644)  # brotli makes it private; a web server must read it


if __name__ == '__main__':
    main()
