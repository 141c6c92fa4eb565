"""The song on the page: nothing plays before the first gesture and a hint beside
the picture says so; from the first click the Web Audio graph plays samples that
are not silent, taken from the live graph; M stops them and M again starts them."""

import time
import unittest

from kvt8_browser import Browser


def frames(browser):
    return browser.eval('return window.kvt8.audioFramesRendered')


class PageSound(unittest.TestCase):
    def test_the_song_plays_from_the_first_gesture_and_stops_after_m(self):
        with Browser() as browser:
            browser.open_folder_page()
            browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
            time.sleep(0.3)
            hint = "document.getElementById('sound-hint')"
            self.assertFalse(browser.eval(f'return {hint}.hidden'))
            self.assertEqual(frames(browser), 0)
            self.assertFalse(browser.eval('return window.kvt8.audioHeard'))

            browser.click_canvas()
            browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
            self.assertTrue(browser.eval(f'return {hint}.hidden'))
            # The song's first notes come within a couple of seconds.
            browser.wait_for('window.kvt8.audioPeak > 0.02', timeout_s=5)
            self.assertEqual(browser.eval('return window.kvt8.audioState'), 'running')

            browser.press('KeyM')
            browser.wait_for("window.kvt8.audioState !== 'running'", timeout_s=5)
            stopped = frames(browser)
            time.sleep(0.5)
            self.assertEqual(frames(browser), stopped, 'frames still played after M')
            self.assertEqual(browser.eval('return window.kvt8.audioPeak'), 0)

            browser.press('KeyM')
            browser.wait_for(f'window.kvt8.audioFramesRendered > {stopped}', timeout_s=5)
            browser.wait_for('window.kvt8.audioPeak > 0.02', timeout_s=5)


if __name__ == '__main__':
    unittest.main()
