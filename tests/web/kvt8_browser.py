"""The page in Debian's headless chromium, driven over the DevTools protocol.

Selenium starts chromium through chromedriver (both Debian packages, no download);
keys are real key events sent with CDP's Input.dispatchKeyEvent, carrying the
KeyboardEvent `code` of the physical key, `key`, the Windows virtual key code, the
location (keypad keys apart) and the repeat flag. Phones and tablets are chromium's
own device emulation (Emulation.setDeviceMetricsOverride, touch emulation), fingers
real touch events (Input.dispatchTouchEvent). The page's folder is served from
127.0.0.1 by a server in this process, as `./run --web` serves it.

    with Browser() as browser:
        browser.open_folder_page()
        browser.wait_for('window.kvt8.framesDrawn > 0')
        browser.press('ArrowDown')

Run with /usr/bin/python3 (Debian's python3-selenium). Every wait has a deadline.
"""

import base64
import contextlib
import functools
import http.server
import os
import pathlib
import shutil
import struct
import tempfile
import threading
import time
import urllib.parse
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'

# Where the build left the page: the static folder and the single file.
WEB_DIR = pathlib.Path(os.environ.get('KVT8_WEB_DIR', 'build-web/web')).resolve()
SINGLE_PAGE = pathlib.Path(os.environ.get('KVT8_SINGLE_PAGE', 'build-web/kvt8.html')).resolve()

# CDP modifier bits.
ALT, CTRL, META, SHIFT = 1, 2, 4, 8

# KeyboardEvent.code -> (key, key with Shift, Windows virtual key code, location).
# Location 1/2 is the left/right modifier, 3 the keypad. Keypad keys are given as
# with Num Lock off (the PC's power-on state for the reader's keys).
_NAMED_KEYS = {
    'ArrowUp': ('ArrowUp', None, 38, 0), 'ArrowDown': ('ArrowDown', None, 40, 0),
    'ArrowLeft': ('ArrowLeft', None, 37, 0), 'ArrowRight': ('ArrowRight', None, 39, 0),
    'PageUp': ('PageUp', None, 33, 0), 'PageDown': ('PageDown', None, 34, 0),
    'Home': ('Home', None, 36, 0), 'End': ('End', None, 35, 0),
    'Insert': ('Insert', None, 45, 0), 'Delete': ('Delete', None, 46, 0),
    'Enter': ('Enter', None, 13, 0), 'Escape': ('Escape', None, 27, 0),
    'Tab': ('Tab', None, 9, 0), 'Backspace': ('Backspace', None, 8, 0),
    'Space': (' ', ' ', 32, 0),
    'ShiftLeft': ('Shift', None, 16, 1), 'ShiftRight': ('Shift', None, 16, 2),
    'ControlLeft': ('Control', None, 17, 1), 'ControlRight': ('Control', None, 17, 2),
    'AltLeft': ('Alt', None, 18, 1), 'AltRight': ('Alt', None, 18, 2),
    'Numpad8': ('ArrowUp', None, 38, 3), 'Numpad2': ('ArrowDown', None, 40, 3),
    'Numpad4': ('ArrowLeft', None, 37, 3), 'Numpad6': ('ArrowRight', None, 39, 3),
    'Numpad9': ('PageUp', None, 33, 3), 'Numpad3': ('PageDown', None, 34, 3),
    'Numpad7': ('Home', None, 36, 3), 'Numpad1': ('End', None, 35, 3),
    'Numpad5': ('Clear', None, 12, 3), 'Numpad0': ('Insert', None, 45, 3),
    'NumpadDecimal': ('Delete', None, 46, 3), 'NumpadEnter': ('Enter', None, 13, 3),
    'NumpadAdd': ('+', '+', 107, 3), 'NumpadSubtract': ('-', '-', 109, 3),
    'NumpadMultiply': ('*', '*', 106, 3), 'NumpadDivide': ('/', '/', 111, 3),
    'Minus': ('-', '_', 189, 0), 'Equal': ('=', '+', 187, 0),
    'BracketLeft': ('[', '{', 219, 0), 'BracketRight': (']', '}', 221, 0),
    'Semicolon': (';', ':', 186, 0), 'Quote': ("'", '"', 222, 0),
    'Backquote': ('`', '~', 192, 0), 'Backslash': ('\\', '|', 220, 0),
    'Comma': (',', '<', 188, 0), 'Period': ('.', '>', 190, 0), 'Slash': ('/', '?', 191, 0),
    'IntlBackslash': ('\\', '|', 226, 0),
}
_NAMED_KEYS.update({f'F{n}': (f'F{n}', None, 111 + n, 0) for n in range(1, 13)})
_NAMED_KEYS.update({f'Key{c}': (c.lower(), c, ord(c), 0) for c in 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'})
_NAMED_KEYS.update({f'Digit{d}': (d, ')!@#$%^&*('[int(d)], ord(d), 0) for d in '0123456789'})
_MODIFIER_BITS = {'Shift': SHIFT, 'Control': CTRL, 'Alt': ALT}


def _chromium_options(extra_args):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update',
            '--disable-sync', '--disable-dev-shm-usage', '--window-size=1024,768']
    if os.geteuid() == 0:
        args.append('--no-sandbox')  # chromium's sandbox refuses to run as root
    for arg in args + list(extra_args):
        options.add_argument(arg)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return options


# The article viewer's text window: rows 3 to 23 of the screen (counting from 1).
VIEWER_WINDOW = range(2, 23)


def lines_scrolled(before, after, window=VIEWER_WINDOW):
    """By how many lines (fewer than a page) the viewer's window moved from the rows
    `before` to the rows `after`: positive down the article, negative up it."""
    old = [before[r] for r in window]
    new = [after[r] for r in window]
    for k in range(len(old)):
        if new[:len(new) - k] == old[k:]:
            return k
        if old[:len(old) - k] == new[k:]:
            return -k
    raise AssertionError('the window did not move by less than a page')


def decode_png(png):
    """A PNG of 8-bit RGB or RGBA, not interlaced (what chromium writes), as
    (width, height, bytes of RGBA rows)."""
    assert png[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, chunks, header = 8, [], None
    while at < len(png):
        length, kind = struct.unpack('>I4s', png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(b''.join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else up_left)) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = b''.join(rows)
    if channels == 3:
        pixels = b''.join(pixels[i:i + 3] + b'\xff' for i in range(0, len(pixels), 3))
    return width, height, pixels


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve_folder(folder):
    """Serves `folder` on 127.0.0.1 (a free port) for the block; yields the base URL."""
    handler = functools.partial(_QuietHandler, directory=str(folder))
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f'http://127.0.0.1:{server.server_address[1]}/'
    finally:
        server.shutdown()
        server.server_close()


class Faults:
    """What serve_folder does wrong with a file of the folder, by its name; a test
    sets and clears them while the page runs. Each fault is one of:

        ('status', 404)     answer with that status and no body
        ('cut', 0.5)        announce the whole file, send that share of it, close
        ('stall', 0.5)      send that share, then nothing until the server ends
        ('hold',)           send nothing until release(name), then the whole file
        ('slow', 100_000)   send it at that many bytes a second
    """

    def __init__(self):
        self._faults = {}
        self._released = {}
        self.ended = threading.Event()  # set when the server stops: stalls end
        self.requests = []              # names asked for, in order

    def set(self, name, fault):
        self._faults[name] = fault
        self._released[name] = threading.Event()

    def clear(self, name):
        self._faults.pop(name, None)

    def release(self, name):
        """Lets a held request of `name` go on, and clears its fault."""
        event = self._released.get(name)
        self.clear(name)
        if event:
            event.set()

    def fault(self, name):
        return self._faults.get(name), self._released.get(name)


class _FaultyHandler(_QuietHandler):
    faults = None

    def do_GET(self):
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path.rsplit('/', 1)[-1])
        self.faults.requests.append(name)
        fault, released = self.faults.fault(name)
        if fault is None:
            return super().do_GET()
        if fault[0] == 'status':
            self.send_error(fault[1])
            return
        body = (pathlib.Path(self.directory) / name).read_bytes()
        if fault[0] == 'hold':
            while not (released.wait(0.05) or self.faults.ended.is_set()):
                pass
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(name))
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        try:
            if fault[0] in ('cut', 'stall'):
                self.wfile.write(body[:int(len(body) * fault[1])])
                self.wfile.flush()
                if fault[0] == 'stall':
                    self.faults.ended.wait(120)
                self.close_connection = True
            elif fault[0] == 'slow':
                step = max(1, fault[1] // 20)
                for offset in range(0, len(body), step):
                    self.wfile.write(body[offset:offset + step])
                    self.wfile.flush()
                    if self.faults.ended.wait(0.05):
                        break
            else:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the page gave up on it


@contextlib.contextmanager
def serve_faulty_folder(folder, faults):
    """Serves `folder` as serve_folder does, but with `faults`; yields the base URL."""
    handler = type('Handler', (_FaultyHandler,), {'faults': faults})
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(handler, directory=str(folder)))
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f'http://127.0.0.1:{server.server_address[1]}/'
    finally:
        faults.ended.set()
        server.shutdown()
        server.server_close()


class Browser:
    """One headless chromium with a fresh profile; a context manager."""

    def __init__(self, extra_args=(), load_timeout_s=30):
        self._extra_args = extra_args
        self._load_timeout_s = load_timeout_s
        self._profile = None
        self._stack = contextlib.ExitStack()
        self.driver = None
        self._held = 0  # CDP modifier bits of the modifiers held down

    def __enter__(self):
        self._profile = tempfile.mkdtemp(prefix='kvt8-chromium-')
        options = _chromium_options([f'--user-data-dir={self._profile}', *self._extra_args])
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(self._load_timeout_s)
        self.driver.set_script_timeout(self._load_timeout_s)
        # The page believes it has the focus, as a page in a window the user clicked.
        self.cdp('Emulation.setFocusEmulationEnabled', enabled=True)
        return self

    def __exit__(self, *exc):
        try:
            self._stack.close()
            if self.driver is not None:
                self.driver.quit()
        finally:
            if self._profile:
                shutil.rmtree(self._profile, ignore_errors=True)
        return False

    # --- pages ---

    def open_folder_page(self, folder=WEB_DIR, page='index.html'):
        """Serves the static folder and opens its page; returns the URL."""
        base = self._stack.enter_context(serve_folder(folder))
        url = base + page
        self.driver.get(url)
        return url

    def open_faulty_folder_page(self, faults, folder=WEB_DIR, page='index.html'):
        """Serves the static folder with `faults` (a Faults) and opens its page."""
        base = self._stack.enter_context(serve_faulty_folder(folder, faults))
        url = base + page
        self.driver.get(url)
        return url

    def open_single_page(self, path=SINGLE_PAGE):
        """Opens the self-contained page from a file:// URL; returns the URL."""
        url = pathlib.Path(path).as_uri()
        self.driver.get(url)
        return url

    def before_each_page(self, source):
        """Runs `source` in every page before the page's own scripts."""
        self.cdp('Page.addScriptToEvaluateOnNewDocument', source=source)

    # --- reading the page ---

    def cdp(self, method, **params):
        return self.driver.execute_cdp_cmd(method, params)

    def eval(self, script, *args):
        """Runs `script` (a function body: use return) in the page."""
        return self.driver.execute_script(script, *args)

    def wait_for(self, expression, timeout_s=10.0, poll_s=0.02):
        """Waits until the JS `expression` is truthy; returns its value or raises."""
        deadline = time.monotonic() + timeout_s
        while True:
            value = self.eval(f'try {{ return ({expression}); }} catch (e) {{ return null; }}')
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f'not within {timeout_s} s: {expression}\n' + self.console_text())
            time.sleep(poll_s)

    def canvas_rgba(self, selector='#screen'):
        """The canvas's pixels as (width, height, bytes of RGBA rows), whatever the
        context the page draws with (copied through a 2D canvas)."""
        data = self.eval('''
            const source = document.querySelector(arguments[0]);
            const copy = document.createElement('canvas');
            copy.width = source.width; copy.height = source.height;
            const context = copy.getContext('2d');
            context.drawImage(source, 0, 0);
            const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
            let text = '';
            for (let i = 0; i < pixels.length; i += 0x8000)
              text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
            return [copy.width, copy.height, btoa(text)];''', selector)
        return data[0], data[1], base64.b64decode(data[2])

    def pixel(self, x, y, rgba=None, selector='#screen'):
        """One canvas pixel as (r, g, b, a); pass `rgba` from canvas_rgba to reuse it."""
        width, _, pixels = rgba or self.canvas_rgba(selector)
        offset = (y * width + x) * 4
        return tuple(pixels[offset:offset + 4])

    def screenshot_png(self, path):
        """The whole page as the user sees it."""
        self.driver.save_screenshot(str(path))

    def screenshot_rgba(self, clip=None):
        """The viewport (or `clip`, a dict of x, y, width and height in CSS px) as the
        user sees it, in device pixels: (width, height, bytes of RGBA rows), from the
        browser's own PNG."""
        params = dict(format='png')
        if clip:
            params['clip'] = dict(clip, scale=1)
        png = base64.b64decode(self.cdp('Page.captureScreenshot', **params)['data'])
        return decode_png(png)

    def console_text(self):
        """What the page wrote to its console since the last call."""
        try:
            entries = self.driver.get_log('browser')
        except Exception:  # the session may be gone already
            return ''
        return '\n'.join(f"{entry['level']}: {entry['message']}" for entry in entries)

    # --- the screen as text ---

    def screen_rows(self):
        """The screen's 25 rows as the page gives them to screen readers."""
        return self.eval('return window.kvt8.screenText').split('\n')

    def settled_rows(self, quiet_s=0.25, timeout_s=10.0):
        """The rows once nothing has changed for `quiet_s`."""
        deadline = time.monotonic() + timeout_s
        last = self.screen_rows()
        while time.monotonic() < deadline:
            time.sleep(quiet_s)
            now = self.screen_rows()
            if now == last:
                return now
            last = now
        raise TimeoutError(f'the screen kept changing for {timeout_s} s')

    # --- keys ---

    def key_down(self, code, repeat=False, key=None):
        """A press (or, with repeat, a typematic repeat) of the physical key `code`;
        `key`, when given, is what another layout has on it (an AZERTY M is
        key_down('Semicolon', key='m'))."""
        us_key, shifted, virtual, location = _NAMED_KEYS[code]
        if us_key in _MODIFIER_BITS and not repeat:
            self._held |= _MODIFIER_BITS[us_key]
        if key is None:
            key = shifted if self._held & SHIFT and shifted is not None else us_key
        event = dict(type='keyDown', code=code, key=key, windowsVirtualKeyCode=virtual,
                     nativeVirtualKeyCode=virtual, location=location, autoRepeat=repeat,
                     modifiers=self._held, isKeypad=location == 3)
        # A printable key types its character, unless Control or Alt is held.
        if len(key) == 1 and not self._held & (CTRL | ALT):
            event.update(text=key, unmodifiedText=key)
        elif code in ('Enter', 'NumpadEnter'):
            event.update(text='\r', unmodifiedText='\r')
        else:
            event['type'] = 'rawKeyDown'
        self.cdp('Input.dispatchKeyEvent', **event)

    def key_up(self, code, key=None):
        """The release of the physical key `code` (with `key` as for key_down)."""
        us_key, shifted, virtual, location = _NAMED_KEYS[code]
        if us_key in _MODIFIER_BITS:
            self._held &= ~_MODIFIER_BITS[us_key]
        if key is None:
            key = shifted if self._held & SHIFT and shifted is not None else us_key
        self.cdp('Input.dispatchKeyEvent', type='keyUp', code=code, key=key,
                 windowsVirtualKeyCode=virtual, nativeVirtualKeyCode=virtual,
                 location=location, modifiers=self._held, isKeypad=location == 3)

    def press(self, code, *modifiers, key=None):
        """Modifiers down, a press and release of `code`, modifiers up:
        press('KeyX', 'AltLeft') is Alt-X; `key` as for key_down."""
        for modifier in modifiers:
            self.key_down(modifier)
        self.key_down(code, key=key)
        self.key_up(code, key=key)
        for modifier in reversed(modifiers):
            self.key_up(modifier)

    def hold(self, code, seconds, repeat_every_s=0.033, initial_delay_s=0.5):
        """Holds `code` down for `seconds` with typematic repeats, as a keyboard
        does (a first delay, then a repeat every repeat_every_s), then releases it."""
        start = time.monotonic()
        self.key_down(code)
        next_repeat = start + initial_delay_s
        while True:
            now = time.monotonic()
            if now - start >= seconds:
                break
            if now >= next_repeat:
                self.key_down(code, repeat=True)
                next_repeat += repeat_every_s
            time.sleep(min(0.005, max(0.0, seconds - (now - start))))
        self.key_up(code)

    # --- devices and touch ---

    def emulate(self, width, height, ratio=1, touch=False):
        """A viewport of `width` x `height` CSS px at devicePixelRatio `ratio`; with
        `touch`, a phone or tablet: mobile emulation, touch events and a coarse
        pointer. The page sees a resize, or for a new ratio alone a change of its
        `resolution` media queries (and no resize)."""
        self.cdp('Emulation.setDeviceMetricsOverride', width=width, height=height,
                 deviceScaleFactor=ratio, mobile=touch, screenWidth=width, screenHeight=height)
        self.cdp('Emulation.setTouchEmulationEnabled', enabled=touch,
                 maxTouchPoints=5 if touch else 1)
        # A new ratio alone reaches headless chromium's media queries only when it
        # evaluates them again, as a browser does itself when its window moves to a
        # screen of another density; a change of the emulated media type (to the
        # screen it is anyway, and back) makes it.
        for media in ('screen', ''):
            self.cdp('Emulation.setEmulatedMedia', media=media)

    def touch(self, kind, points):
        """One touch event: kind 'touchStart', 'touchMove', 'touchEnd' or 'touchCancel';
        `points` the fingers down, as (x, y) in CSS px of the viewport."""
        self.cdp('Input.dispatchTouchEvent', type=kind,
                 touchPoints=[dict(x=x, y=y, id=i) for i, (x, y) in enumerate(points)])

    def tap(self, x, y, hold_s=0.05):
        """A finger's tap at (x, y), CSS px of the viewport."""
        self.touch('touchStart', [(x, y)])
        time.sleep(hold_s)
        self.touch('touchEnd', [])

    def swipe(self, x, from_y, to_y, seconds, hold_at_end_s=0.0):
        """A finger put down at (x, from_y), moved evenly to (x, to_y) over `seconds`
        (a move every 16 ms), held there `hold_at_end_s` and lifted."""
        steps = max(2, int(seconds / 0.016))
        self.touch('touchStart', [(x, from_y)])
        for step in range(1, steps + 1):
            time.sleep(seconds / steps)
            self.touch('touchMove', [(x, from_y + (to_y - from_y) * step / steps)])
        time.sleep(hold_at_end_s)
        self.touch('touchEnd', [])

    def rect(self, selector):
        """The element's bounding box (left, top, right, bottom, width, height), CSS px
        of the viewport."""
        return self.eval('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                         'return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,'
                         ' width: r.width, height: r.height};', selector)

    def cell_point(self, row, column):
        """The middle of text cell (row, column) in CSS px of the viewport, from where
        the page says the text area is on its canvas (window.kvt8.textArea)."""
        return self.eval('''
            const canvas = document.getElementById('screen');
            const box = canvas.getBoundingClientRect(), text = window.kvt8.textArea;
            const css = box.width / canvas.width;
            return [box.left + (text.x + (arguments[1] + 0.5) * text.width / 80) * css,
                    box.top + (text.y + (arguments[0] + 0.5) * text.height / 25) * css];''',
                         row, column)

    def button_point(self, name):
        """The middle of the button named `name` (its text), CSS px of the viewport."""
        return self.eval('''
            const button = Array.from(document.querySelectorAll('button'))
                .find((b) => b.textContent === arguments[0]);
            const r = button.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];''', name)

    def tap_button(self, name):
        """A finger's tap on the button named `name`."""
        x, y = self.button_point(name)
        self.tap(x, y)

    def tap_cell(self, row, column):
        """A tap in the middle of text cell (row, column)."""
        x, y = self.cell_point(row, column)
        self.tap(x, y)

    def click_canvas(self, selector='#screen'):
        """A real mouse click in the middle of the canvas (a user gesture)."""
        box = self.eval('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                        'return [r.left + r.width / 2, r.top + r.height / 2];', selector)
        for kind in ('mousePressed', 'mouseReleased'):
            self.cdp('Input.dispatchMouseEvent', type=kind, x=box[0], y=box[1],
                     button='left', clickCount=1)
