#!/usr/bin/python3
"""The page's first visit in Debian's headless chromium: the bytes it transfers, plain
and from a server that gzips what it sends, and the time from navigation to the first
frame drawn on the canvas (the page's `kvt8-first-frame` performance mark), as the
median of N loads with the browser's cache off, so each load is a first visit.

    bench/web/page_first_visit.py [--loads N] [--web-dir build-web/web]
                                  [--single-page build-web/kvt8.html]

The single file is timed as well, opened from disk.

Needs the web build (./setup --web). Prints one line per figure.
"""

import argparse
import contextlib
import functools
import gzip
import http.server
import io
import pathlib
import statistics
import sys
import threading

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'tests' / 'web'))
from kvt8_browser import Browser  # noqa: E402

# The server's gzip at the common default level (Apache, gzip -6), two ways: every
# response compressed, or only the types a static host compresses out of the box (the
# articles have no such type: they go as application/octet-stream).
GZIP_LEVEL = 6
GZIP_MODES = {
    'plain': None,
    'gzip (every response)': ('',),
    'gzip (text, js, wasm only)': ('text/', 'application/javascript', 'application/wasm'),
}


class _Handler(http.server.SimpleHTTPRequestHandler):
    gzip_types = None

    def log_message(self, *args):
        pass

    def send_head(self):
        path = pathlib.Path(self.translate_path(self.path))
        if path.is_dir():
            path = path / 'index.html'
        ctype = self.guess_type(str(path))
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not (self.gzip_types and accepts and path.is_file()
                and any(ctype.startswith(t) for t in self.gzip_types)):
            return super().send_head()
        body = gzip.compress(path.read_bytes(), GZIP_LEVEL)
        self.send_response(200)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        return io.BytesIO(body)


@contextlib.contextmanager
def serve(folder, gzip_types):
    handler = type('Handler', (_Handler,), {'gzip_types': gzip_types})
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(handler, directory=str(folder)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f'http://127.0.0.1:{server.server_address[1]}/'
    finally:
        server.shutdown()
        server.server_close()


def load(browser, url):
    """One first visit: returns (ms to the first frame, bytes transferred, bytes decoded)."""
    browser.driver.get(url)
    first_frame = browser.wait_for(
        "performance.getEntriesByName('kvt8-first-frame').length &&"
        " performance.getEntriesByName('kvt8-first-frame')[0].startTime", timeout_s=30)
    # Every request of the visit has ended once the program runs (the articles are
    # fetched before it starts).
    transferred, decoded = browser.eval('''
        const entries = [...performance.getEntriesByType('navigation'),
                         ...performance.getEntriesByType('resource')];
        return [entries.reduce((sum, e) => sum + e.transferSize, 0),
                entries.reduce((sum, e) => sum + e.decodedBodySize, 0)];''')
    return first_frame, transferred, decoded


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--loads', type=int, default=20)
    parser.add_argument('--web-dir', default='build-web/web')
    parser.add_argument('--single-page', default='build-web/kvt8.html')
    args = parser.parse_args()
    folder = pathlib.Path(args.web_dir).resolve()
    files = sorted(p for p in folder.rglob('*') if p.is_file())
    print(f'static folder {folder}: {len(files)} files, {sum(p.stat().st_size for p in files)} bytes')
    for p in files:
        if p.parent == folder:
            print(f'  {p.name}: {p.stat().st_size} bytes, gzip -{GZIP_LEVEL} '
                  f'{len(gzip.compress(p.read_bytes(), GZIP_LEVEL))}')
    with Browser() as browser:
        browser.cdp('Network.enable')
        browser.cdp('Network.setCacheDisabled', cacheDisabled=True)
        for label, gzip_types in GZIP_MODES.items():
            with serve(folder, gzip_types) as base:
                runs = [load(browser, base + 'index.html') for _ in range(args.loads)]
            times = [r[0] for r in runs]
            print(f'{label}: first visit transfers {runs[-1][1]} bytes '
                  f'({runs[-1][2]} bytes decoded)')
            print(f'{label}: navigation to first frame over {len(times)} loads: median '
                  f'{statistics.median(times):.1f} ms, min {min(times):.1f}, max {max(times):.1f}')
        single = pathlib.Path(args.single_page).resolve()
        times = [load(browser, single.as_uri())[0] for _ in range(args.loads)]
        print(f'{single.name} ({single.stat().st_size} bytes) from disk: navigation to first '
              f'frame over {len(times)} loads: median {statistics.median(times):.1f} ms, '
              f'min {min(times):.1f}, max {max(times):.1f}')


if __name__ == '__main__':
    main()
