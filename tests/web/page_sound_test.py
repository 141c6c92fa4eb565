"""The song on the page: nothing plays before the first gesture and a hint beside
the picture says so; from the first click the Web Audio graph plays samples that
are not silent, taken from the live graph; M stops them and M again starts them.
The song plays in a ScriptProcessorNode on the page's thread, and with
?audio=worklet in an AudioWorklet where the browser has one (else as without).
An output the browser never lets start does not stop the timer: the exit pause still runs at the song's rate; a page with
no Web Audio at all runs silent, at the PC's standard tick."""

import time
import unittest

from kvt8_browser import Browser


SONG_PERIOD_S = 17045 / 1193180
STANDARD_PERIOD_S = 65536 / 1193180


def frames(browser):
    return browser.eval('return window.kvt8.audioFramesRendered')


class PageSound(unittest.TestCase):
    def test_the_song_plays_from_the_first_gesture_and_stops_after_m(self):
        for path, page, before in (('script', 'index.html', None),
                                   ('worklet', 'index.html?audio=worklet', None),
                                   ('script', 'index.html?audio=worklet',
                                    'delete window.AudioWorkletNode;')):
            with self.subTest(path=path, page=page, before=before), Browser() as browser:
                if before:
                    browser.before_each_page(before)
                self.play_and_stop(browser, path, page)

    def play_and_stop(self, browser, path, page):
        browser.open_folder_page(page=page)
        browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
        time.sleep(0.3)
        hint = "document.getElementById('sound-hint')"
        self.assertFalse(browser.eval(f'return {hint}.hidden'))
        self.assertEqual(frames(browser), 0)
        self.assertFalse(browser.eval('return window.kvt8.audioHeard'))

        browser.click_canvas()
        browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
        self.assertTrue(browser.eval(f'return {hint}.hidden'))
        self.assertEqual(browser.eval('return window.kvt8.audioPath'), path)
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

    def test_the_reports_are_seen_at_the_streams_own_pace(self):
        # The song reports every 2,048 frames (42.7 ms), and at once when a change
        # it was sent is heard (in an audio worklet, a render quantum of 128 frames
        # later): each report of a run is seen as many frames after the one before
        # it as the stream played between them, or later after a late one, never
        # sooner.
        for page in ('index.html', 'index.html?audio=worklet'):
            with self.subTest(page=page), Browser() as browser:
                browser.open_folder_page(page=page)
                browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
                browser.click_canvas()
                browser.wait_for('window.kvt8.audioSeenAt.length >= 40', timeout_s=10)
                seen = browser.eval('return window.kvt8.audioSeenAt')
                # [time seen, time the frames take to play] between reports of one run.
                steps = [(b['at'] - a['at'], (b['frames'] - a['frames']) / 48)
                         for a, b in zip(seen, seen[1:]) if a['run'] == b['run']]
                self.assertGreater(len(steps), 30, seen)
                self.assertTrue(all(played > 0 for _, played in steps), seen)
                early = [s for s in steps if s[0] < s[1] - 0.1]
                self.assertEqual(early, [], 'reports seen before their frames were played')
                # Mostly exactly as the frames play, and mostly one report apart.
                exact = [s for s in steps if abs(s[0] - s[1]) < 0.1]
                self.assertGreater(len(exact), len(steps) * 3 // 4, steps)
                whole = [s for s in steps if abs(s[1] - 2048 / 48) < 0.01]
                self.assertGreater(len(whole), len(steps) * 3 // 4, steps)

    def exit_pause_s(self, browser):
        browser.open_folder_page()
        browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
        browser.press('KeyX', 'AltLeft')
        browser.wait_for('window.kvt8.exitStatus !== null', timeout_s=15)
        page = browser.eval('return window.kvt8')
        self.assertEqual(page['exitStatus'], 0)
        self.assertFalse(page['audioHeard'])
        return (page['handedBackAt'] - page['logoShownAt']) / 1000

    def test_an_output_that_never_starts_leaves_the_timer_running(self):
        with Browser() as browser:
            browser.before_each_page('AudioContext.prototype.resume = () => Promise.resolve();')
            pause_s = self.exit_pause_s(browser)
            self.assertGreater(pause_s, 63.5 * SONG_PERIOD_S)
            self.assertLess(pause_s, 66 * SONG_PERIOD_S)

    def test_without_web_audio_the_reader_runs_silent_on_the_standard_tick(self):
        with Browser() as browser:
            browser.before_each_page('delete window.AudioContext; delete window.webkitAudioContext;')
            pause_s = self.exit_pause_s(browser)
            self.assertTrue(browser.eval("return document.getElementById('sound-hint').hidden"))
            self.assertGreater(pause_s, 63.5 * STANDARD_PERIOD_S)
            self.assertLess(pause_s, 66 * STANDARD_PERIOD_S)


if __name__ == '__main__':
    unittest.main()
