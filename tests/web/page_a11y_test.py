"""The page for a screen reader: axe-core (npm's, which ./setup --web puts in
build-web/test-deps) finds no violation in the menu, in the viewer and after the
end; the focused element is a named application, so that a screen reader's focus
mode passes the reader's keys through; and what the live region says carries
words, not pictures: no box-drawing, block or shade character (U+2500 to U+259F)
after an article opens and after the exit, the article's header told as its
title, writer and line counter, and the credits as their text."""

import os
import pathlib
import re
import unittest

from kvt8_browser import Browser

AXE_CORE = pathlib.Path(os.environ.get('KVT8_AXE_CORE',
                                       'build-web/test-deps/node_modules/axe-core/axe.min.js'))
PICTURES = re.compile('[\u2500-\u259f]')


def axe_violations(browser):
    """axe-core's violations on the page as it is, as 'rule: target' lines."""
    if not browser.eval('return typeof window.axe === "object"'):
        browser.eval(AXE_CORE.read_text(encoding='utf-8'))
    result = browser.driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        axe.run(document).then((r) => done(r.violations.map((v) =>
            v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),
            (e) => done(['axe failed: ' + e]));''')
    return result


def announcements(browser):
    return browser.eval('return window.kvt8.announced.concat('
                        "[document.getElementById('live').textContent])")


class PageForScreenReaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not AXE_CORE.exists():
            raise unittest.SkipTest(f'{AXE_CORE} is missing: ./setup --web installs it')

    def test_menu_viewer_and_end_have_no_violations_and_tell_words(self):
        with Browser() as browser:
            browser.open_folder_page()
            browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
            self.assertEqual(axe_violations(browser), [], 'in the menu')
            focused = browser.eval('''const e = document.activeElement;
                return [e.id, e.getAttribute('role'), e.getAttribute('aria-label')];''')
            self.assertEqual(focused[:2], ['screen', 'application'])
            self.assertTrue(focused[2])
            self.assertEqual(browser.eval("return document.querySelectorAll('main').length"), 1)
            self.assertTrue(browser.eval("return document.querySelector('main h1').textContent"))

            # Interviews, its first article.
            browser.press('ArrowDown')
            browser.press('Enter')
            browser.press('Enter')
            browser.wait_for('window.kvt8.screenText.includes("T A L K I N G")')
            browser.wait_for("document.getElementById('live').textContent"
                             ".startsWith('Talking With Nightjar, by Driftglass, line 0 of ')")
            self.assertEqual(axe_violations(browser), [], 'in the viewer')
            browser.press('ArrowDown')
            told = announcements(browser)
            self.assertEqual([t for t in told if PICTURES.search(t)], [])

            browser.press('Escape')
            browser.press('KeyX', 'AltLeft')
            browser.wait_for('window.kvt8.exitStatus === 0', timeout_s=15)
            browser.wait_for("document.getElementById('live').textContent"
                             ".includes('a Quorvel production')")
            told = announcements(browser)
            self.assertEqual([t for t in told if PICTURES.search(t)], [])
            self.assertIn('text by Tavik', told[-1])
            self.assertEqual(axe_violations(browser), [], 'after the end')


if __name__ == '__main__':
    unittest.main()
