"""The page on a phone and a tablet, by touch alone (Chromium's mobile emulation with
touch events, no key pressed): at 390x844 (DPR 3), 844x390 and 768x1024 the picture
and the key strip lie inside the viewport with nothing cut off and no page scroll,
also once the device is turned on its side and back; the strip's keys are buttons
large enough for a finger; and a reader can open a section and an article by taps,
scroll by a swipe and by holding the strip's Down (its release, or the finger
sliding off it, stops it), go back, switch the music off, walk the exit chain by
taps and leave with the strip's Alt-X to the credits. The first tap starts the
sound."""

import time
import unittest

import kvt8_picture
from kvt8_browser import Browser, lines_scrolled

VIEWPORTS = [(390, 844, 3), (844, 390, 3), (768, 1024, 2)]
STRIP = ['Esc', 'Up', 'Down', 'Enter', 'PgUp', 'PgDn', 'Home', 'End', 'Music (M)', 'Quieter',
         'Louder', 'Alt-X']


class PageByTouch(unittest.TestCase):
    def check_layout(self, browser, width, height, ratio):
        at = kvt8_picture.placement(browser)
        self.assertEqual(at['viewport'], {'width': width, 'height': height})
        self.assertLessEqual(at['scroll']['width'], width, 'the page scrolls sideways')
        self.assertLessEqual(at['scroll']['height'], height, 'the page scrolls')
        box = at['canvas']['box']
        for name, rect in [('picture', box), ('strip', at['strip'])] + [
                (button['name'], button) for button in at['buttons']]:
            self.assertIsNotNone(rect, name)
            self.assertGreaterEqual(rect['left'], 0, name)
            self.assertGreaterEqual(rect['top'], 0, name)
            self.assertLessEqual(rect['right'], width + 0.01, name)
            self.assertLessEqual(rect['bottom'], height + 0.01, name)
        # The canvas's pixels are the screen's, one for one, on whole device pixels.
        self.assertEqual(at['ratio'], ratio)
        kvt8_picture.assert_one_for_one(self, browser)
        if width < height:
            # Portrait: the picture the whole width, the strip below it.
            self.assertEqual(box['width'], width)
            self.assertGreaterEqual(at['strip']['top'], box['bottom'])
        elif height < 500:
            # A phone on its side: the picture as tall as the screen, the strip beside.
            self.assertEqual(box['height'], height)
            self.assertGreaterEqual(at['strip']['left'], box['right'])
        strip = [b for b in at['buttons'] if b['name'] in STRIP]
        self.assertEqual([b['name'] for b in strip], STRIP)
        for button in at['buttons']:
            self.assertGreaterEqual(button['width'], 44, button['name'])
            self.assertGreaterEqual(button['height'], 44, button['name'])
        # Pinch zoom stays the browser's.
        self.assertEqual(browser.eval("return getComputedStyle(document.getElementById('screen'))"
                                      ".touchAction"), 'pinch-zoom')
        viewport = browser.eval("return document.querySelector('meta[name=viewport]').content")
        self.assertNotIn('user-scalable', viewport)
        self.assertNotIn('maximum-scale', viewport)

    def wait_rows(self, browser, condition):
        """Waits until the JS `condition` on the screen's `rows` holds."""
        browser.wait_for(f'(() => {{ const rows = window.kvt8.screenText.split("\\n"); '
                         f'return {condition}; }})()', timeout_s=10)

    def read_by_touch(self, browser):
        # A section and its first article by taps; the first tap starts the sound.
        self.assertFalse(browser.eval('return window.kvt8.audioHeard'))
        browser.tap_cell(2, 5)  # "Interviews"
        self.wait_rows(browser, 'rows[2].includes("Talking With Nightjar")')
        browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
        browser.tap_cell(2, 35)
        self.wait_rows(browser, 'rows.join("").includes("T A L K I N G")')
        top = browser.settled_rows()

        # A swipe up the picture: a line for every text row the finger travels.
        box = browser.rect('#screen')
        at = kvt8_picture.placement(browser)
        row_height = at['text']['height'] / 25 * box['height'] / at['canvas']['height']
        rows_travelled = 0.4 * box['height'] / row_height
        browser.swipe(box['left'] + box['width'] / 2, box['top'] + box['height'] * 0.7,
                      box['top'] + box['height'] * 0.3, seconds=0.8)
        swiped = browser.settled_rows()
        scrolled = lines_scrolled(top, swiped)
        self.assertGreaterEqual(scrolled, rows_travelled - 3)
        self.assertLessEqual(scrolled, rows_travelled + 1)

        # The strip's Down held: a line for the press and each repeat, until let go.
        x, y = browser.button_point('Down')
        browser.touch('touchStart', [(x, y)])
        time.sleep(1.0)
        held = browser.screen_rows()
        self.assertGreaterEqual(lines_scrolled(swiped, held), 3, 'holding Down scrolls')
        browser.touch('touchEnd', [])
        released = browser.screen_rows()
        after = browser.settled_rows()
        self.assertLessEqual(lines_scrolled(released, after), 1)
        time.sleep(0.4)
        self.assertEqual(browser.screen_rows(), after, 'Down went on after its release')
        # About a line for the press and one for each of the keyboard's repeats.
        self.assertGreaterEqual(lines_scrolled(swiped, after), 5)
        self.assertLessEqual(lines_scrolled(swiped, after), 9)

        # A finger that slides off the button lets the key go, still down elsewhere.
        browser.touch('touchStart', [(x, y)])
        time.sleep(0.7)
        browser.touch('touchMove', [(x, y - 120)])
        slid_off = browser.settled_rows()
        self.assertGreaterEqual(lines_scrolled(after, slid_off), 2, 'the press scrolled')
        time.sleep(0.4)
        self.assertEqual(browser.screen_rows(), slid_off, 'Down held after the finger left it')
        browser.touch('touchEnd', [])

        # Back to the menus with the section open; the music off.
        browser.tap_button('Esc')
        self.wait_rows(browser, 'rows[2].includes("Talking With Nightjar")')
        browser.tap_button('Music (M)')
        browser.wait_for("window.kvt8.audioState !== 'running'", timeout_s=5)

    def leave_by_touch(self, browser):
        # A tap outside the boxes closes the section.
        browser.tap_cell(20, 60)
        self.wait_rows(browser, '!rows[2].includes("Talking")')
        # The exit chain by taps, one box closed again by a tap outside it.
        browser.tap_cell(7, 5)  # "Exit to DOS"
        self.wait_rows(browser, 'rows[2].includes("Really Exit")')
        browser.tap_cell(2, 33)
        self.wait_rows(browser, 'rows[3].includes("EXIT!")')
        browser.tap_cell(3, 52)
        self.wait_rows(browser, 'rows[4].includes("PLEASE!!@#$")')
        browser.tap_cell(15, 70)
        self.wait_rows(browser, '!rows[4].includes("PLEASE")')
        self.assertIn('EXIT!', browser.screen_rows()[3])
        # Alt-X from the strip: the logo, then the credits.
        browser.tap_button('Alt-X')
        browser.wait_for('window.kvt8.exitStatus !== null', timeout_s=15)
        page = browser.eval('return window.kvt8')
        self.assertEqual(page['exitStatus'], 0)
        self.assertGreater(len(page['credits']), 100)
        self.assertIn(page['screenText'].split('\n')[0].strip()[:8],
                      bytes(page['credits']).decode('cp437'))

    def test_everything_by_touch_at_each_size(self):
        for width, height, ratio in VIEWPORTS:
            with self.subTest(viewport=f'{width}x{height}@{ratio}'), Browser() as browser:
                browser.emulate(width, height, ratio, touch=True)
                browser.open_folder_page()
                browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)
                self.check_layout(browser, width, height, ratio)
                # Turned on its side and back: placed again each time.
                for w, h in ((height, width), (width, height)):
                    before = browser.eval('return window.kvt8.layout')
                    browser.emulate(w, h, ratio, touch=True)
                    browser.wait_for(f'window.kvt8.layout.width !== {before["width"]}',
                                     timeout_s=5)
                    self.check_layout(browser, w, h, ratio)
                self.read_by_touch(browser)
                self.leave_by_touch(browser)


if __name__ == '__main__':
    unittest.main()
