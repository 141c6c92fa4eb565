"""The end of the reader on the page, by Alt-X, Alt-Q and the exit chain: the logo
alone for the pause, then the screen cleared and the credits printed on it as DOS
prints them, with the cursor below; the exit status and the credits' bytes read back
from the page; a way to start again."""

import pathlib
import time
import unittest

from kvt8_browser import Browser

SOURCE = pathlib.Path(__file__).resolve().parents[2]
# One period of the timer at the song's rate (1,193,180 / 17,045 Hz).
SONG_PERIOD_S = 17045 / 1193180


def expected_credits():
    """The credits as the program prints them: CR, then the lines of the credits
    text joined by LF CR, in code page 437."""
    source = (SOURCE / 'src/data/exit_text.txt').read_text(encoding='utf-8')
    lines = source.split('\n---\n', 1)[1].rstrip('\n').split('\n')
    return ('\r' + '\n\r'.join(lines)).encode('cp437')


class PageExit(unittest.TestCase):
    def check_ending(self, browser, start, page):
        self.assertEqual(page['exitStatus'], 0)
        # Before the hand-back the logo showed alone: no menu box over it, the rest
        # of the picture as at the start.
        logo = page['screenTextAtHandBack'].split('\n')
        self.assertFalse(any('Editorials' in row or '\u2554' in row[:30] for row in logo[:9]))
        self.assertEqual(logo[10:], start[10:])
        # The pause ran at the song's rate, 64 to 65 periods (not 3.6 s), give or
        # take the page's timers.
        pause_s = (page['handedBackAt'] - page['logoShownAt']) / 1000
        self.assertGreater(pause_s, 63.5 * SONG_PERIOD_S)
        self.assertLess(pause_s, 66 * SONG_PERIOD_S)
        # The credits, byte for byte, and on the screen as DOS leaves them.
        self.assertEqual(bytes(page['credits']), expected_credits())
        rows = page['screenText'].split('\n')
        credits_lines = expected_credits().decode('cp437').split('\n\r')
        last = max(i for i, row in enumerate(rows) if row.strip())
        self.assertEqual(rows[last], credits_lines[-1].rstrip())
        self.assertEqual(page['cursor'], {'row': min(last + 1, 24), 'column': 0})
        self.assertEqual(browser.eval("return getComputedStyle(document.querySelector"
                                      "('.kvt8-cursor')).display"), 'block')
        self.assertFalse(browser.eval("return document.getElementById('restart').hidden"))
        # Keys do nothing more; the restart button starts the reader again.
        browser.press('ArrowDown')
        browser.eval("document.getElementById('restart').click()")
        browser.wait_for('window.kvt8.exitStatus === null && '
                         'window.kvt8.screenText.includes("Editorials")', timeout_s=20)

    def run_ending(self, *keys, page='index.html'):
        with Browser() as browser:
            browser.open_folder_page(page=page)
            browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
            start = browser.eval('return window.kvt8.screenText').split('\n')
            for key in keys:
                browser.press(*key)
                time.sleep(0.05)
            browser.wait_for('window.kvt8.exitStatus !== null', timeout_s=15)
            self.check_ending(browser, start, browser.eval('return window.kvt8'))

    def test_every_way_out_ends_with_the_logo_then_the_credits(self):
        exit_chain = [('ArrowUp',), ('Enter',), ('Enter',), ('Enter',), ('Enter',)]
        for name, keys in (('Alt-X', [('KeyX', 'AltLeft')]), ('Alt-Q', [('KeyQ', 'AltLeft')]),
                           ('the exit chain', exit_chain)):
            with self.subTest(way=name):
                self.run_ending(*keys)
        # The song's other path: its reports pace the pause as well.
        with self.subTest(way='Alt-X, the song in an audio worklet'):
            self.run_ending(('KeyX', 'AltLeft'), page='index.html?audio=worklet')


if __name__ == '__main__':
    unittest.main()
