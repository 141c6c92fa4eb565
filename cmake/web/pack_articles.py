#!/usr/bin/python3
"""Packs the articles for the folder's page: their bytes back to back in one file
(index.data), fetched by the page after its first frame, and a script that tells
the page each article's name and size in that order (so it can make the files at
once, at their sizes, and hand each one over as soon as its bytes have arrived).

    pack_articles.py MAGAZINE_DIR PACKAGE MANIFEST_JS
"""

import json
import pathlib
import sys


def main():
    magazine, package, manifest = (pathlib.Path(arg) for arg in sys.argv[1:4])
    articles = sorted(p for p in magazine.iterdir() if p.is_file())
    files = []
    with open(package, 'wb') as out:
        for article in articles:
            data = article.read_bytes()
            out.write(data)
            files.append([article.name, len(data)])
    script = ('// Made by the build (cmake/web/pack_articles.py): the articles in ' + package.name
              + ', in order, as [name, bytes].\n'
              + 'Module.kvt8Magazine = ' + json.dumps({'folder': '/magazine',
                                                        'package': package.name,
                                                        'files': files}) + ';\n')
    manifest.write_text(script, encoding='utf-8')


if __name__ == '__main__':
    main()
