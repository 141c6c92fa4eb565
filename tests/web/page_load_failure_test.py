"""A load that fails is told, never an empty canvas for ever: a server that answers
404 or 500, cuts a file short or stalls (no byte for 15 s) for the page's script, the
program or the articles gets one sentence naming what failed and why, and a "Try
again" button; once the server behaves, Try again brings up the reader (or, for the
articles, the article that waited for them)."""

import os
import pathlib
import unittest

from kvt8_browser import Browser, Faults

SHOTS = os.environ.get('KVT8_SCREENSHOT_DIR')

FAULTS = [
    # (file, fault, what the sentence says of the file, and why)
    ('index.wasm', ('status', 404), 'index.wasm', 'the server answered 404'),
    ('index.wasm', ('status', 500), 'index.wasm', 'the server answered 500'),
    ('index.wasm', ('cut', 0.5), 'index.wasm', 'it was cut short'),
    ('index.wasm', ('stall', 0.3), 'index.wasm', 'it stopped arriving'),
    ('index.data', ('status', 404), 'index.data', 'the server answered 404'),
    ('index.data', ('status', 500), 'index.data', 'the server answered 500'),
    ('index.data', ('cut', 0.5), 'index.data', 'it was cut short'),
    ('index.data', ('stall', 0.3), 'index.data', 'it stopped arriving'),
    ('index.js', ('status', 404), 'index.js', ''),
]


def message(browser):
    return browser.eval('''
        const box = document.getElementById('loading');
        const again = document.getElementById('try-again');
        if (box.hidden || again.hidden) return null;
        return document.getElementById('loading-text').textContent;''')


def open_an_article(browser):
    browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
    browser.press('ArrowDown')
    browser.press('Enter')
    browser.press('Enter')


class PageLoadFailure(unittest.TestCase):
    def test_each_failure_is_told_and_try_again_recovers(self):
        for name, fault, named, why in FAULTS:
            with self.subTest(file=name, fault=fault), Browser() as browser:
                faults = Faults()
                faults.set(name, fault)
                browser.open_faulty_folder_page(faults)
                if name == 'index.data':
                    open_an_article(browser)
                sentence = browser.wait_for(
                    '!document.getElementById("try-again").hidden &&'
                    ' document.getElementById("loading-text").textContent', timeout_s=25)
                self.assertIn(named, sentence)
                self.assertIn(why, sentence)
                self.assertTrue(sentence.endswith('.'), sentence)
                self.assertEqual(sentence.count('. '), 0, 'one sentence')
                self.assertEqual(message(browser), sentence)
                if name != 'index.data':
                    self.assertEqual(browser.eval('return window.kvt8.framesDrawn'), 0)
                if SHOTS and fault[0] == 'status' and fault[1] == 404:
                    browser.screenshot_png(pathlib.Path(SHOTS) / f'failed-{name}.png')

                faults.clear(name)
                browser.eval("document.getElementById('try-again').click()")
                if name == 'index.data':
                    browser.wait_for('window.kvt8.screenText.includes("T A L K I N G")',
                                     timeout_s=20)
                else:
                    browser.wait_for('window.kvt8.screenText.includes("Editorials")',
                                     timeout_s=20)
                self.assertIsNone(message(browser))
                self.assertTrue(browser.eval("return document.getElementById('loading').hidden"))


if __name__ == '__main__':
    unittest.main()
