"""The page in WebKitGTK (WebKitWebDriver, selenium) on a private Xvfb: the checks
every engine passes (other_browsers_checks.py), and the song heard from the first
key press."""

import unittest

from kvt8_browser import WEB_DIR, serve_folder
from kvt8_other_browsers import WebKitPage
from other_browsers_checks import ReaderInEveryBrowser


class PageInWebKit(ReaderInEveryBrowser, unittest.TestCase):
    page_type = WebKitPage

    def test_sound(self):
        with WebKitPage() as page, serve_folder(WEB_DIR) as base:
            page.open(base + 'index.html')
            page.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=30)
            page.press('ArrowDown')
            page.wait_for('window.kvt8.audioHeard', timeout_s=10)
            page.wait_for('window.kvt8.audioPeak > 0.02', timeout_s=5)
            page.press('KeyM')
            page.wait_for('window.kvt8.audioPeak === 0', timeout_s=5)


if __name__ == '__main__':
    unittest.main()
