"""The page comes up: from the static folder over HTTP and as the single file from
disk, it draws a frame on its canvas; without WebAssembly or without scripts it says
in one sentence what it needs."""

import pathlib
import unittest

from kvt8_browser import Browser, SINGLE_PAGE, WEB_DIR

ARTICLES = sorted(p.name for p in (pathlib.Path(__file__).parents[2] / 'magazine').iterdir())

NEEDS_SENTENCE = 'This magazine needs a browser with JavaScript and WebAssembly turned on.'


def distinct_colours(rgba):
    _, _, pixels = rgba
    return {bytes(pixels[i:i + 4]) for i in range(0, len(pixels), 4 * 97)}


class PageComesUp(unittest.TestCase):
    def assert_frame_drawn(self, browser):
        browser.wait_for('window.kvt8.framesDrawn > 0', timeout_s=20)
        self.assertTrue(browser.eval("return !!document.querySelector('canvas#screen')"))
        marks = browser.eval("return performance.getEntriesByName('kvt8-first-frame').length")
        self.assertEqual(marks, 1, 'the first frame is marked once')
        rgba = browser.canvas_rgba()
        self.assertGreaterEqual(rgba[0], 720)
        self.assertGreaterEqual(rgba[1], 400)
        # A drawn screen has more than one colour on it; a blank canvas has one.
        self.assertGreater(len(distinct_colours(rgba)), 1, 'the canvas is blank')
        for element in ('sound-hint', 'screen-text', 'live', 'fullscreen', 'restart'):
            self.assertTrue(browser.eval(f"return !!document.getElementById('{element}')"), element)
        self.assertTrue(browser.eval("return document.getElementById('no-wasm').hidden"))

    def assert_articles_in_page(self, browser):
        in_page = browser.eval("return Module.FS.readdir('/magazine')")
        self.assertEqual(sorted(set(in_page) - {'.', '..'}), ARTICLES)
        size = browser.eval("return Module.FS.stat('/magazine/kvt#8.hlp').size")
        self.assertEqual(size, (pathlib.Path(__file__).parents[2] / 'magazine' / 'kvt#8.hlp').stat().st_size)

    def test_static_folder_over_http(self):
        with Browser() as browser:
            browser.open_folder_page()
            self.assert_frame_drawn(browser)
            self.assert_articles_in_page(browser)

    def test_single_file_from_disk(self):
        with Browser() as browser:
            browser.open_single_page()
            self.assert_frame_drawn(browser)
            self.assert_articles_in_page(browser)

    def test_without_webassembly_the_sentence_shows(self):
        with Browser() as browser:
            browser.before_each_page('delete window.WebAssembly;')
            browser.open_folder_page()
            browser.wait_for("document.readyState === 'complete'")
            self.assertEqual(browser.eval("return document.getElementById('no-wasm').innerText"),
                             NEEDS_SENTENCE)
            self.assertFalse(browser.eval("return document.getElementById('no-wasm').hidden"))
            self.assertTrue(browser.eval("return document.getElementById('loading').hidden"),
                            'a page that cannot load says it is loading')

    def test_without_scripts_the_sentence_shows(self):
        for html in (WEB_DIR / 'index.html', SINGLE_PAGE):
            with self.subTest(page=html.name), Browser() as browser:
                browser.cdp('Emulation.setScriptExecutionDisabled', value=True)
                browser.driver.get(html.as_uri())
                # With scripts off, <noscript> is parsed as elements and shown.
                root = browser.cdp('DOM.getDocument')['root']['nodeId']
                node = browser.cdp('DOM.querySelector', nodeId=root, selector='noscript p')['nodeId']
                self.assertNotEqual(node, 0, 'no <noscript> sentence')
                text = browser.cdp('DOM.getOuterHTML', nodeId=node)['outerHTML']
                self.assertIn(NEEDS_SENTENCE, text)
                loading = browser.cdp('DOM.querySelector', nodeId=root, selector='#loading[hidden]')
                self.assertNotEqual(loading['nodeId'], 0, 'the loading message shows')


if __name__ == '__main__':
    unittest.main()
