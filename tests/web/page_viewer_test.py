"""The article viewer on the page with real key events: an article opens, grey Down
held for a second scrolls at the key's repeats and stops at its release, grey Up
held at the top keeps Down from acting, and the keypad's Down does nothing there;
the live region tells the line that scrolls in."""

import time
import unittest

from kvt8_browser import Browser

# The viewer's text window: rows 3 to 23 of the screen (counting from 1).
WINDOW = range(2, 23)


def rows(browser):
    return browser.eval('return window.kvt8.screenText').split('\n')


def lines_scrolled(before, after):
    """By how many lines the window moved down from `before` to `after`."""
    window_before = [before[r] for r in WINDOW]
    window_after = [after[r] for r in WINDOW]
    for k in range(len(window_before)):
        if window_after[:len(window_after) - k] == window_before[k:]:
            return k
    raise AssertionError('the window did not scroll down by less than a page')


class PageViewer(unittest.TestCase):
    def setUp(self):
        self.browser = Browser().__enter__()
        self.addCleanup(self.browser.__exit__, None, None, None)
        self.browser.open_folder_page()
        self.browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
        # Interviews, its first article: a long one.
        self.browser.press('ArrowDown')
        self.browser.press('Enter')
        self.browser.press('Enter')
        self.browser.wait_for('window.kvt8.screenText.includes("T A L K I N G")')
        self.top = rows(self.browser)

    def settled_rows(self):
        """The rows once nothing has changed for a quarter of a second."""
        last = rows(self.browser)
        while True:
            time.sleep(0.25)
            now = rows(self.browser)
            if now == last:
                return now
            last = now

    def test_an_article_opens_with_its_title_and_first_page(self):
        self.assertTrue(any('Talking With Nightjar' in row for row in self.top[:2]), self.top[:2])
        self.assertIn('T A L K I N G   W I T H   N I G H T J A R', '\n'.join(self.top))

    def test_grey_down_held_a_second_scrolls_and_stops_at_the_release(self):
        repeats_every_s = 0.05
        self.browser.hold('ArrowDown', 1.0, repeat_every_s=repeats_every_s, initial_delay_s=0.5)
        released = rows(self.browser)
        after = self.settled_rows()
        # One line for the press and one for each repeat: about 11 in all. Every
        # make acts once, however the browser batches them.
        scrolled = lines_scrolled(self.top, after)
        self.assertGreaterEqual(scrolled, 8)
        self.assertLessEqual(scrolled, 1 + int(0.5 / repeats_every_s) + 1)
        # Nothing moves after the release but what was already on its way.
        self.assertLessEqual(lines_scrolled(released, after), 1)
        time.sleep(0.3)
        self.assertEqual(rows(self.browser), after)
        # The live region told the last line that came in at the bottom.
        self.assertEqual(self.browser.eval("return document.getElementById('live').textContent"),
                         after[WINDOW[-1]].strip())

    def test_grey_up_held_at_the_top_keeps_down_from_acting(self):
        self.browser.key_down('ArrowUp')
        self.browser.key_down('ArrowUp', repeat=True)
        self.browser.press('ArrowDown')
        time.sleep(0.3)
        self.assertEqual(rows(self.browser), self.top)
        self.browser.key_up('ArrowUp')
        time.sleep(0.3)
        self.assertEqual(rows(self.browser), self.top, 'Down acted after Up let go')
        self.browser.press('ArrowDown')
        self.browser.wait_for('window.kvt8.screenText !== arguments[0]'.replace(
            'arguments[0]', repr('\n'.join(self.top))))
        self.assertEqual(lines_scrolled(self.top, self.settled_rows()), 1)

    def test_the_keypads_down_does_nothing_in_the_viewer(self):
        for _ in range(3):
            self.browser.press('Numpad2')
        time.sleep(0.4)
        self.assertEqual(rows(self.browser), self.top)
        # The grey key still works, so the keypad's presses did reach the page.
        self.browser.press('ArrowDown')
        self.browser.wait_for('window.kvt8.screenText !== ' + repr('\n'.join(self.top)))


if __name__ == '__main__':
    unittest.main()
