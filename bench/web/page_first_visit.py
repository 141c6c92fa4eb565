#!/usr/bin/python3
"""The page's first visit in Debian's headless chromium: the bytes it transfers (the
articles, which come after the first frame, included), plain, from a server that
gzips what it sends and from one that serves the build's precompressed copies, and
the time from navigation to the first frame drawn on the canvas (the page's
`kvt8-first-frame` performance mark), as the median of N loads with the browser's
cache off, so each load is a first visit. Then the same on a slow line (CDP's
Network.emulateNetworkConditions: 1.6 Mbit/s, 150 ms latency) from the precompressed
copies, and at 20 Mbit/s for the shipped magazine against a copy of the page whose
articles hold 5 MB more: the first frame does not wait for them.

    bench/web/page_first_visit.py [--loads N] [--slow-loads N] [--web-dir build-web/web]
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
import json
import pathlib
import re
import shutil
import statistics
import sys
import tempfile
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


# A static host serving the build's FILE.gz in place of FILE (nginx's gzip_static).
PRECOMPRESSED = 'precompressed .gz'

# The slow line (bytes per second, ms), and the faster one the articles' growth is
# timed on.
SLOW_LINE = (1_600_000 / 8, 150)
FAST_LINE = (20_000_000 / 8, 20)
EXTRA_ARTICLE_BYTES = 5_000_000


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
        if self.gzip_types == PRECOMPRESSED:
            zipped = path.with_name(path.name + '.gz')
            if not (accepts and zipped.is_file()):
                return super().send_head()
            return self._send_gzipped(zipped.read_bytes(), ctype)
        if not (self.gzip_types and accepts and path.is_file()
                and any(ctype.startswith(t) for t in self.gzip_types)):
            return super().send_head()
        return self._send_gzipped(gzip.compress(path.read_bytes(), GZIP_LEVEL), ctype)

    def _send_gzipped(self, body, ctype):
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
        " performance.getEntriesByName('kvt8-first-frame')[0].startTime", timeout_s=60)
    # Every request of the visit has ended once the articles are in (they are fetched
    # after the first frame).
    browser.wait_for('window.kvt8.loading.articlesIn', timeout_s=120)
    transferred, decoded = browser.eval('''
        const entries = [...performance.getEntriesByType('navigation'),
                         ...performance.getEntriesByType('resource')];
        return [entries.reduce((sum, e) => sum + e.transferSize, 0),
                entries.reduce((sum, e) => sum + e.decodedBodySize, 0)];''')
    return first_frame, transferred, decoded


def throttle(browser, line):
    """Every request from now on on `line` (bytes a second, ms of latency); None: none."""
    if line is None:
        browser.cdp('Network.emulateNetworkConditions', offline=False, latency=0,
                    downloadThroughput=-1, uploadThroughput=-1)
        return
    browser.cdp('Network.emulateNetworkConditions', offline=False, latency=line[1],
                downloadThroughput=line[0], uploadThroughput=line[0])


def with_more_articles(folder, extra_bytes, into):
    """A copy of the page's folder in `into` whose article package holds one more
    article of `extra_bytes` (lines of text), told to the page as the build tells it."""
    shutil.copytree(folder, into, dirs_exist_ok=True)
    line = b'A line of an article that only makes the magazine larger, for the benchmark.\r\n'
    extra = (line * (extra_bytes // len(line) + 1))[:extra_bytes]
    with open(into / 'index.data', 'ab') as package:
        package.write(extra)
    script = (into / 'index.js').read_text(encoding='utf-8')
    manifest = re.search(r'Module\.kvt8Magazine ?= ?(\{.*?\});', script)
    magazine = json.loads(manifest.group(1))
    magazine['files'].append(['quorvel.big', extra_bytes])
    script = script.replace(manifest.group(0), 'Module.kvt8Magazine = ' + json.dumps(magazine) + ';')
    (into / 'index.js').write_text(script, encoding='utf-8')
    page = (into / 'index.html').read_text(encoding='utf-8')
    page = re.sub(r'"index.js": \d+', f'"index.js": {len(script.encode())}', page)
    (into / 'index.html').write_text(page, encoding='utf-8')
    for name in ('index.js', 'index.data', 'index.html'):
        (into / (name + '.gz')).write_bytes(gzip.compress((into / name).read_bytes(), 9))
    return into


def first_frames(browser, folder, mode, loads, line):
    with serve(folder, mode) as base:
        throttle(browser, line)
        runs = [load(browser, base + 'index.html') for _ in range(loads)]
        throttle(browser, None)
    return runs


def describe(times):
    return (f'median {statistics.median(times):.1f} ms, min {min(times):.1f}, '
            f'max {max(times):.1f} (n={len(times)})')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--loads', type=int, default=20)
    parser.add_argument('--slow-loads', type=int, default=7)
    parser.add_argument('--web-dir', default='build-web/web')
    parser.add_argument('--single-page', default='build-web/kvt8.html')
    args = parser.parse_args()
    folder = pathlib.Path(args.web_dir).resolve()
    files = sorted(p for p in folder.rglob('*') if p.is_file())
    print(f'static folder {folder}: {len(files)} files, {sum(p.stat().st_size for p in files)} bytes')
    for p in files:
        if p.parent == folder and p.suffix not in ('.gz', '.br'):
            copies = ', '.join(f'{c.suffix} {c.stat().st_size}'
                               for c in (p.with_name(p.name + '.gz'), p.with_name(p.name + '.br'))
                               if c.exists())
            print(f'  {p.name}: {p.stat().st_size} bytes, gzip -{GZIP_LEVEL} '
                  f'{len(gzip.compress(p.read_bytes(), GZIP_LEVEL))}; the build\'s {copies}')
    with Browser() as browser:
        browser.cdp('Network.enable')
        browser.cdp('Network.setCacheDisabled', cacheDisabled=True)
        for label, gzip_types in [*GZIP_MODES.items(), (PRECOMPRESSED, PRECOMPRESSED)]:
            runs = first_frames(browser, folder, gzip_types, args.loads, None)
            print(f'{label}: first visit transfers {runs[-1][1]} bytes '
                  f'({runs[-1][2]} bytes decoded)')
            print(f'{label}: navigation to first frame over {len(runs)} loads: '
                  + describe([r[0] for r in runs]))
        runs = first_frames(browser, folder, PRECOMPRESSED, args.slow_loads, SLOW_LINE)
        print(f'{PRECOMPRESSED}, 1.6 Mbit/s and 150 ms latency: navigation to first frame: '
              + describe([r[0] for r in runs]))
        with tempfile.TemporaryDirectory(prefix='kvt8-bench-') as scratch:
            larger = with_more_articles(folder, EXTRA_ARTICLE_BYTES, pathlib.Path(scratch))
            shipped, grown = [], []
            for _ in range(args.slow_loads):  # one after the other, so both meet the same load
                shipped += first_frames(browser, folder, PRECOMPRESSED, 1, FAST_LINE)
                grown += first_frames(browser, larger, PRECOMPRESSED, 1, FAST_LINE)
            shipped_ms = statistics.median(r[0] for r in shipped)
            grown_ms = statistics.median(r[0] for r in grown)
            print(f'{PRECOMPRESSED}, 20 Mbit/s and 20 ms latency: navigation to first frame, '
                  f'shipped articles ({shipped[-1][2]} bytes decoded): '
                  + describe([r[0] for r in shipped]))
            print(f'{PRECOMPRESSED}, 20 Mbit/s and 20 ms latency: navigation to first frame, '
                  f'{EXTRA_ARTICLE_BYTES} bytes more of articles ({grown[-1][2]} bytes decoded): '
                  + describe([r[0] for r in grown])
                  + f'; {grown_ms / shipped_ms:.3f} of the shipped magazine\'s')
        single = pathlib.Path(args.single_page).resolve()
        times = [load(browser, single.as_uri())[0] for _ in range(args.loads)]
        print(f'{single.name} ({single.stat().st_size} bytes) from disk: navigation to first '
              f'frame over {len(times)} loads: ' + describe(times))


if __name__ == '__main__':
    main()
