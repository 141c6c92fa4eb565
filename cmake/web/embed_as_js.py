#!/usr/bin/python3
"""Writes a file's bytes, base64, into a script that sets a property of the page's
Module: for the single-file page, which can fetch nothing beside it.

    embed_as_js.py PROPERTY FILE OUTPUT.js
"""

import base64
import pathlib
import sys


def main():
    name, source, output = sys.argv[1:4]
    encoded = base64.b64encode(pathlib.Path(source).read_bytes()).decode('ascii')
    pathlib.Path(output).write_text(f"Module['{name}'] = '{encoded}';\n", encoding='ascii')


if __name__ == '__main__':
    main()
