"""The page in the other browser engines, beside chromium (kvt8_browser.py): Debian's
Firefox ESR, headless, driven over WebDriver BiDi (a websocket to its
--remote-debugging-port, python3-websocket), and WebKitGTK through WebKitWebDriver
(selenium) on a private Xvfb. Both offer what the shared checks need:

    with FirefoxPage() as page, serve_folder(WEB_DIR) as base:
        page.open(base + 'index.html')
        page.wait_for('window.kvt8.framesDrawn > 0')
        page.press('KeyX', 'AltLeft')

`eval` takes a JavaScript expression and gives back its value (through JSON). Keys
are named by KeyboardEvent.code, as in kvt8_browser.py, and sent as WebDriver key
actions, which carry that code. Every wait has a deadline.
"""

import base64
import json
import os
import pathlib
import shutil
import socket
import subprocess
import tempfile
import time

# KeyboardEvent.code -> the WebDriver key value that types it.
WEBDRIVER_KEYS = {
    'ArrowUp': '\uE013', 'ArrowDown': '\uE015', 'ArrowLeft': '\uE012', 'ArrowRight': '\uE014',
    'PageUp': '\uE00E', 'PageDown': '\uE00F', 'Home': '\uE011', 'End': '\uE010',
    'Enter': '\uE007', 'Escape': '\uE00C', 'AltLeft': '\uE00A', 'ControlLeft': '\uE009',
    'ShiftLeft': '\uE008', 'KeyM': 'm', 'KeyQ': 'q', 'KeyX': 'x', 'Minus': '-', 'Equal': '=',
}

FIREFOX = '/usr/bin/firefox-esr'
WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver'
WEBKIT_BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'


def _free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


class _Page:
    def eval(self, expression):
        raise NotImplementedError

    def wait_for(self, expression, timeout_s=10.0, poll_s=0.05):
        """Waits until the JS `expression` is truthy; returns its value or raises."""
        deadline = time.monotonic() + timeout_s
        while True:
            value = self.eval(f'(() => {{ try {{ return ({expression}); }}'
                              ' catch (e) { return null; } })()')
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f'not within {timeout_s} s: {expression}')
            time.sleep(poll_s)


class FirefoxPage(_Page):
    """One headless Firefox ESR with a fresh profile, over WebDriver BiDi."""

    def __enter__(self):
        import websocket  # python3-websocket
        self._profile = tempfile.mkdtemp(prefix='kvt8-firefox-')
        port = _free_port()
        self._process = subprocess.Popen(
            [FIREFOX, '--headless', '--no-remote', '--profile', self._profile,
             f'--remote-debugging-port={port}'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while True:
            try:
                socket.create_connection(('127.0.0.1', port), timeout=5).close()
                break
            except OSError:
                if time.monotonic() > deadline or self._process.poll() is not None:
                    self.__exit__(None, None, None)
                    raise
                time.sleep(0.2)
        # Firefox refuses a handshake that names an origin it was not told of.
        self._socket = websocket.create_connection(f'ws://127.0.0.1:{port}/session', timeout=30,
                                                   suppress_origin=True)
        self._next_id = 0
        self._call('session.new', capabilities={})
        self._context = self._call('browsingContext.getTree')['contexts'][0]['context']
        return self

    def __exit__(self, *exc):
        try:
            if getattr(self, '_socket', None) is not None:
                try:
                    self._call('session.end')
                except Exception:  # the browser may be gone already
                    pass
                self._socket.close()
        finally:
            self._process.terminate()
            try:
                self._process.wait(15)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
            shutil.rmtree(self._profile, ignore_errors=True)
        return False

    def _call(self, method, **params):
        self._next_id += 1
        self._socket.send(json.dumps({'id': self._next_id, 'method': method, 'params': params}))
        while True:
            message = json.loads(self._socket.recv())
            if message.get('id') != self._next_id:
                continue  # an event
            if 'error' in message:
                raise RuntimeError(f'{method}: {message["error"]}: {message.get("message")}')
            return message['result']

    def open(self, url):
        self._call('browsingContext.navigate', context=self._context, url=url, wait='complete')

    def eval(self, expression):
        result = self._call('script.evaluate', expression=f'JSON.stringify({expression})',
                            target={'context': self._context}, awaitPromise=False)
        if result.get('type') == 'exception':
            raise RuntimeError(result['exceptionDetails'].get('text'))
        value = result['result'].get('value')
        return None if value is None else json.loads(value)

    def screenshot_png(self, path):
        """The page as the user sees it."""
        shot = self._call('browsingContext.captureScreenshot', context=self._context)
        pathlib.Path(path).write_bytes(base64.b64decode(shot['data']))

    def press(self, code, *modifiers):
        """Modifiers down, a press and release of `code`, modifiers up."""
        keys = [WEBDRIVER_KEYS[m] for m in modifiers]
        key = WEBDRIVER_KEYS[code]
        actions = ([{'type': 'keyDown', 'value': k} for k in keys] +
                   [{'type': 'keyDown', 'value': key}, {'type': 'keyUp', 'value': key}] +
                   [{'type': 'keyUp', 'value': k} for k in reversed(keys)])
        self._call('input.performActions', context=self._context,
                   actions=[{'type': 'key', 'id': 'keyboard', 'actions': actions}])


class WebKitPage(_Page):
    """One WebKitGTK browser (MiniBrowser under WebKitWebDriver, through selenium) on a
    private Xvfb, which ends with it."""

    def __enter__(self):
        from selenium import webdriver  # python3-selenium
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-noreset', '-nolisten', 'tcp',
             '-screen', '0', '1280x1024x24'], pass_fds=(write_end,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as displays:
            display = displays.readline().strip()
        self._previous_display = os.environ.get('DISPLAY')
        os.environ['DISPLAY'] = ':' + display
        options = webdriver.WebKitGTKOptions()
        options.binary_location = WEBKIT_BROWSER
        options.add_argument('--automation')
        try:
            self.driver = webdriver.WebKitGTK(executable_path=WEBKIT_DRIVER, options=options,
                                              service_log_path=os.devnull)
        except Exception:
            self._end_display()
            raise
        self.driver.set_script_timeout(30)
        return self

    def _end_display(self):
        if self._previous_display is None:
            os.environ.pop('DISPLAY', None)
        else:
            os.environ['DISPLAY'] = self._previous_display
        self._xvfb.terminate()
        self._xvfb.wait()

    def __exit__(self, *exc):
        try:
            self.driver.quit()
        finally:
            self._end_display()
        return False

    def open(self, url):
        self.driver.get(url)

    def eval(self, expression):
        value = self.driver.execute_script(f'return JSON.stringify({expression});')
        return None if value is None else json.loads(value)

    def screenshot_png(self, path):
        """The page as the user sees it."""
        self.driver.save_screenshot(str(path))

    def press(self, code, *modifiers):
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver)
        for modifier in modifiers:
            chain.key_down(WEBDRIVER_KEYS[modifier])
        chain.key_down(WEBDRIVER_KEYS[code]).key_up(WEBDRIVER_KEYS[code])
        for modifier in reversed(modifiers):
            chain.key_up(WEBDRIVER_KEYS[modifier])
        chain.perform()
