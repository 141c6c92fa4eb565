"""The picture on a desktop (a fine pointer): at 1920x1080 (DPR 1) and 1366x768
(DPR 1.5) it fills the viewport's height, in the page and in fullscreen, shown one
canvas pixel to one device pixel and scaled sharp (each text pixel as wide as its
neighbours, at most one blended pixel at its edges, measured on the canvas); a new
devicePixelRatio places it again; ?scale=integer keeps whole multiples; the key
strip waits behind the Keys button and fits beside the picture when opened."""

import time
import unittest

import kvt8_picture
from kvt8_browser import Browser


def assert_sharp(test, browser):
    measured = kvt8_picture.measure(browser)
    for axis, scale in (('across', measured['scale_x']), ('down', measured['scale_y'])):
        found = measured[axis]
        # Under a scale of 2 a text pixel may have no canvas pixel of its own: the
        # blends at its two edges then stand side by side.
        test.assertLessEqual(found['most_blended_side_by_side'], 1 if scale >= 2 else 2,
                             (axis, found))
        test.assertLessEqual(found['worst_width_error'], 0.5, (axis, found))
        test.assertLessEqual(found['worst_neighbour_difference'], 0.5, (axis, found))
        test.assertGreaterEqual(found['runs'], 8, (axis, found))
    return measured


class PageLayout(unittest.TestCase):
    def open(self, browser, width, height, ratio, page='index.html'):
        browser.emulate(width, height, ratio)
        browser.open_folder_page(page=page)
        browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)

    def check_fits(self, at):
        box = at['canvas']['box']
        self.assertLessEqual(at['scroll']['width'], at['viewport']['width'])
        self.assertLessEqual(at['scroll']['height'], at['viewport']['height'])
        for name, rect in [('picture', box)] + [(b['name'], b) for b in at['buttons']]:
            self.assertGreaterEqual(rect['left'], 0, name)
            self.assertGreaterEqual(rect['top'], 0, name)
            self.assertLessEqual(rect['right'], at['viewport']['width'] + 0.01, name)
            self.assertLessEqual(rect['bottom'], at['viewport']['height'] + 0.01, name)

    def test_the_picture_fills_the_height_sharp(self):
        # (viewport, ratio, least canvas height in device pixels)
        for width, height, ratio, least in ((1920, 1080, 1, 1000), (1366, 768, 1.5, 1100)):
            with self.subTest(viewport=f'{width}x{height}@{ratio}'), Browser() as browser:
                self.open(browser, width, height, ratio)
                at = kvt8_picture.placement(browser)
                self.check_fits(at)
                self.assertGreaterEqual(at['canvas']['height'], least)
                self.assertEqual(at['canvas']['width'] * 3, at['canvas']['height'] * 4)
                kvt8_picture.assert_one_for_one(self, browser)
                assert_sharp(self, browser)
                # No strip on a fine pointer, until the Keys button opens it.
                self.assertIsNone(at['strip'])
                browser.eval("document.getElementById('keys').click()")
                browser.wait_for("window.kvt8.layout && "
                                 "!document.getElementById('key-strip').hidden")
                opened = kvt8_picture.placement(browser)
                self.check_fits(opened)
                self.assertIsNotNone(opened['strip'])
                self.assertEqual(browser.eval(
                    "return document.getElementById('keys').getAttribute('aria-expanded')"),
                    'true')
                self.assertGreaterEqual(opened['canvas']['height'], least)

    def test_fullscreen_fills_the_screen(self):
        with Browser() as browser:
            self.open(browser, 1920, 1080, 1)
            browser.press('Enter', 'AltLeft')
            browser.wait_for('document.fullscreenElement !== null', timeout_s=5)
            browser.wait_for('window.kvt8.layout.height === 1080', timeout_s=5)
            at = kvt8_picture.placement(browser)
            self.assertEqual((at['canvas']['width'], at['canvas']['height']), (1440, 1080))
            kvt8_picture.assert_one_for_one(self, browser)
            assert_sharp(self, browser)

    def test_a_new_device_pixel_ratio_places_it_again(self):
        with Browser() as browser:
            self.open(browser, 1366, 768, 1.5)
            before = kvt8_picture.placement(browser)
            # The window moved to a screen of twice the density: the same CSS size.
            browser.emulate(1366, 768, 2)
            browser.wait_for('window.kvt8.layout.ratio === 2', timeout_s=5)
            time.sleep(0.2)
            after = kvt8_picture.placement(browser)
            self.assertEqual(after['canvas']['box']['height'], before['canvas']['box']['height'])
            self.assertEqual(after['canvas']['height'], 2 * 768)
            kvt8_picture.assert_one_for_one(self, browser)
            assert_sharp(self, browser)

    def test_scale_integer_keeps_whole_multiples(self):
        with Browser() as browser:
            self.open(browser, 1920, 1080, 1, page='index.html?scale=integer&pixels=square')
            at = kvt8_picture.placement(browser)
            # 736 x 416 twice over: every text pixel 2 x 2 canvas pixels, nothing mixed.
            self.assertEqual((at['canvas']['width'], at['canvas']['height']), (1472, 832))
            self.assertEqual(at['text'], {'x': 16, 'y': 16, 'width': 1440, 'height': 800})
            measured = kvt8_picture.measure(browser)
            for axis in ('across', 'down'):
                self.assertEqual(measured[axis]['most_blended_side_by_side'], 0, axis)
                self.assertEqual(measured[axis]['worst_width_error'], 0, axis)
            kvt8_picture.assert_one_for_one(self, browser)


if __name__ == '__main__':
    unittest.main()
