"""The page in Debian's Firefox ESR, headless, over WebDriver BiDi: the checks every
engine passes (other_browsers_checks.py). Headless Firefox has no audio output here,
so no sound check runs in it."""

import unittest

from kvt8_other_browsers import FirefoxPage
from other_browsers_checks import ReaderInEveryBrowser


class PageInFirefox(ReaderInEveryBrowser, unittest.TestCase):
    page_type = FirefoxPage

    def test_sound(self):
        self.skipTest('headless Firefox has no audio output here')


if __name__ == '__main__':
    unittest.main()
