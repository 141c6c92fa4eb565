"""What the page must do in every browser engine, written once for the Firefox and
WebKitGTK tests (page_firefox_test.py, page_webkit_test.py): it draws, Down moves
the menu's bar, an article opens and scrolls, and Alt-X shows the credits with exit
status 0."""

import os
import pathlib

from kvt8_browser import WEB_DIR, serve_folder

# Where to leave pictures of the page to look at, if anywhere.
SHOTS = os.environ.get('KVT8_SCREENSHOT_DIR')

# Distinct colours among every 97th pixel of the canvas: a drawn screen has several.
CANVAS_COLOURS = '''(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97) {
      seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    }
    return seen.size;
  })()'''
LIVE = "document.getElementById('live').textContent"
# The viewer's text window: rows 3 to 23 of the screen (counting from 1).
WINDOW = slice(2, 23)


class ReaderInEveryBrowser:
    """A unittest.TestCase mixin; `page_type` is FirefoxPage or WebKitPage."""

    page_type = None

    def rows(self, page):
        return page.eval('window.kvt8.screenText').split('\n')

    def shoot(self, page, what):
        if SHOTS:
            page.screenshot_png(pathlib.Path(SHOTS) / f'{type(self).__name__}-{what}.png')

    def test_draws_moves_opens_scrolls_and_ends(self):
        with self.page_type() as page, serve_folder(WEB_DIR) as base:
            page.open(base + 'index.html')
            page.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=30)
            self.assertGreater(page.eval('window.kvt8.framesDrawn'), 0)
            self.assertGreater(page.eval(CANVAS_COLOURS), 1, 'the canvas is blank')
            self.assertEqual(page.eval(LIVE), 'Editorials')
            self.shoot(page, 'menu')

            page.press('ArrowDown')
            page.wait_for(f"{LIVE} === 'Interviews'")
            page.press('Enter')
            page.wait_for(f"{LIVE} === 'Talking With Nightjar'")
            page.press('Enter')
            page.wait_for('window.kvt8.screenText.includes("T A L K I N G")')
            top = self.rows(page)
            page.press('ArrowDown')
            page.wait_for(f'window.kvt8.screenText !== {repr(chr(10).join(top))}')
            scrolled = self.rows(page)
            self.assertEqual(scrolled[WINDOW][:-1], top[WINDOW][1:], 'one line down')
            self.shoot(page, 'article')

            page.press('Escape')
            page.wait_for(f"{LIVE} === 'Talking With Nightjar'")
            page.press('KeyX', 'AltLeft')
            page.wait_for('window.kvt8.exitStatus !== null', timeout_s=15)
            self.assertEqual(page.eval('window.kvt8.exitStatus'), 0)
            self.assertIn('a Quorvel production', page.eval('window.kvt8.screenText'))
            self.assertFalse(page.eval("document.getElementById('restart').hidden"))
            self.shoot(page, 'credits')
