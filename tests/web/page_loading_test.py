"""Loading that says what it does: while the program is on its way the picture area
reads "Loading..." with the bytes done and the total; the first frame comes without
the articles, and an article opened before its bytes are there shows the viewer's
white border until they arrive, then opens."""

import os
import pathlib
import re
import time
import unittest

from kvt8_browser import Browser, Faults

WHITE = 0xFFFFFF
# Where to leave pictures of the page to look at, if anywhere.
SHOTS = os.environ.get('KVT8_SCREENSHOT_DIR')
PROGRESS = re.compile(r'^Loading\.\.\. (\d+) KB of (\d+) KB$')


def loading_text(browser):
    return browser.eval("return document.getElementById('loading-text').textContent")


def loading_shown(browser):
    return not browser.eval("return document.getElementById('loading').hidden")


class PageLoading(unittest.TestCase):
    def test_loading_counts_the_bytes_until_the_first_frame(self):
        faults = Faults()
        faults.set('index.wasm', ('slow', 100_000))  # about 2.6 s
        with Browser() as browser:
            browser.open_faulty_folder_page(faults)
            seen = browser.wait_for(
                "window.kvt8.framesDrawn === 0 && /KB of/.test(document.getElementById("
                "'loading-text').textContent) && document.getElementById('loading-text')"
                ".textContent", timeout_s=10)
            done, total = (int(n) for n in PROGRESS.match(seen).groups())
            self.assertLess(done, total)
            self.assertTrue(loading_shown(browser))
            if SHOTS:
                browser.screenshot_png(pathlib.Path(SHOTS) / 'loading.png')
            # It counts on as the bytes come.
            browser.wait_for('window.kvt8.loading.done > arguments[0]'.replace(
                'arguments[0]', str(browser.eval('return window.kvt8.loading.done'))),
                timeout_s=5)
            browser.wait_for('window.kvt8.framesDrawn > 0', timeout_s=20)
            self.assertFalse(loading_shown(browser))
            page = browser.eval('return window.kvt8.loading')
            self.assertEqual(page['done'], page['total'])
            self.assertIsNone(page['failed'])

    def test_the_first_frame_and_an_early_article_do_not_wait_for_the_rest(self):
        faults = Faults()
        faults.set('index.data', ('hold',))
        with Browser() as browser:
            browser.open_faulty_folder_page(faults)
            browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
            self.assertFalse(loading_shown(browser))
            self.assertFalse(browser.eval('return window.kvt8.loading.articlesIn'))
            # Interviews, its first article, opened while the articles are held back.
            browser.press('ArrowDown')
            browser.press('Enter')
            browser.press('Enter')
            browser.wait_for('window.kvt8.borders.at(-1) === %d' % WHITE, timeout_s=5)
            time.sleep(0.5)
            self.assertNotIn('T A L K I N G', browser.eval('return window.kvt8.screenText'))
            self.assertEqual(browser.eval('return window.kvt8.borders.at(-1)'), WHITE)
            self.assertFalse(loading_shown(browser), 'a wait of moments is no failure')
            faults.release('index.data')
            browser.wait_for('window.kvt8.screenText.includes("T A L K I N G")', timeout_s=10)
            self.assertEqual(browser.eval('return window.kvt8.borders.at(-1)'), 0)
            self.assertEqual(faults.requests.count('index.data'), 1)


if __name__ == '__main__':
    unittest.main()
