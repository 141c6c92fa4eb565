"""The page's screen: the VGA picture on the canvas (a glyph's bitmap in its cell,
the bar's colours, the menu box's size, frame lines joined across cells, the border),
the bar moving on Down, and the screen reader's copy of the rows and its live
region."""

import os
import pathlib
import re
import unittest

from kvt8_browser import Browser

# The canvas: 720x400 text pixels inside an 8-pixel margin.
MARGIN, CELL_W, CELL_H = 8, 9, 16
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
CYAN, RED, YELLOW, WHITE, BLACK = VGA[3], VGA[4], VGA[14], VGA[15], VGA[0]
# The glyphs the page draws with: the source the build generated from its VGA font.
GLYPHS = pathlib.Path(os.environ['KVT8_VGA_GLYPHS'])


def glyph(code):
    """The page's font's 16 rows for a code page 437 code, each the 9 pixels of one
    row as a number whose bit 8 is the leftmost pixel (2 bytes a row in the generated
    table: bit 7 of the first byte is the first pixel)."""
    table = [int(b, 16) for b in re.findall(r'0x([0-9A-Fa-f]{2})', GLYPHS.read_text())]
    assert len(table) == 8192, len(table)
    rows = table[32 * code:32 * (code + 1)]
    return [(rows[2 * y] << 1) | (rows[2 * y + 1] >> 7) for y in range(16)]


class Canvas:
    def __init__(self, rgba):
        self.width, self.height, self.pixels = rgba

    def rgb(self, x, y):
        offset = (y * self.width + x) * 4
        return tuple(self.pixels[offset:offset + 3])

    def cell_pixel(self, row, column, x, y):
        return self.rgb(MARGIN + column * CELL_W + x, MARGIN + row * CELL_H + y)

    def cell_colours(self, row, column):
        return {self.cell_pixel(row, column, x, y) for x in range(CELL_W) for y in range(CELL_H)}


class PageScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Browser().__enter__()
        # Whole factors: in this window, one canvas pixel for each of the picture's.
        cls.browser.open_folder_page(page='index.html?scale=integer')
        cls.browser.wait_for('window.kvt8.framesDrawn > 0 && window.kvt8.screenText !== ""',
                             timeout_s=20)

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)

    def canvas(self):
        return Canvas(self.browser.canvas_rgba())

    def test_1_the_start_screen_is_the_vga_picture(self):
        canvas = self.canvas()
        self.assertEqual((canvas.width, canvas.height), (736, 416))
        # The border margin is in the border colour, black in the menus.
        for x, y in ((0, 0), (735, 415), (3, 200), (400, 2)):
            self.assertEqual(canvas.rgb(x, y), BLACK, (x, y))
        # "E" of "Editorials" under the bar (row 1, column 2): the font's bitmap,
        # white on red, the ninth column in the background (a letter's is blank).
        bits = glyph(ord('E'))
        self.assertTrue(any(bits), 'the glyph of E is blank')
        for y in range(CELL_H):
            for x in range(CELL_W):
                expected = WHITE if bits[y] & (0x100 >> x) else RED
                self.assertEqual(canvas.cell_pixel(1, 2, x, y), expected, (x, y))
            self.assertEqual(canvas.cell_pixel(1, 2, 8, y), RED)
        # The bar: the whole label's width in white on red, nothing beside it.
        for column in range(2, 24):
            self.assertLessEqual(canvas.cell_colours(1, column), {WHITE, RED}, column)
        self.assertNotIn(RED, canvas.cell_colours(1, 1))
        self.assertNotIn(RED, canvas.cell_colours(1, 24))
        # The main menu's box: 26 x 9 cells of cyan with a yellow frame.
        for row in range(9):
            for column in range(26):
                if row == 1 and 2 <= column < 24:
                    continue  # the bar
                self.assertIn(CYAN, canvas.cell_colours(row, column), (row, column))
        for row in range(9):
            self.assertNotIn(CYAN, canvas.cell_colours(row, 26), row)
        for column in range(26):
            self.assertNotIn(CYAN, canvas.cell_colours(9, column), column)
        # Its top rule is one line across the cells: the line drawing glyphs fill the
        # ninth column, so no gap shows between two cells.
        rule_rows = [y for y in range(CELL_H) if canvas.cell_pixel(0, 5, 0, y) == YELLOW]
        self.assertTrue(rule_rows)
        for y in rule_rows:
            for x in range(MARGIN + CELL_W, MARGIN + 25 * CELL_W):
                self.assertEqual(canvas.rgb(x, MARGIN + y), YELLOW, (x, y))

    def test_2_down_moves_the_bar_and_the_live_region_tells_the_item(self):
        self.browser.press('ArrowDown')
        self.browser.wait_for("document.getElementById('live').textContent.startsWith('Interviews')")
        canvas = self.canvas()
        self.assertIn(RED, canvas.cell_colours(2, 2))
        self.assertNotIn(RED, canvas.cell_colours(1, 2))
        # The item's words, without the pointer that ends its bar.
        self.assertEqual(self.browser.eval("return document.getElementById('live').textContent"),
                         'Interviews')
        self.assertEqual(self.browser.eval(
            "return document.getElementById('live').getAttribute('aria-live')"), 'polite')
        # The rows as text: code page 437 turned into Unicode.
        rows = self.browser.eval("return document.getElementById('screen-text').textContent")
        lines = rows.split('\n')
        self.assertEqual(len(lines), 25)
        self.assertTrue(lines[0].startswith('\u250C\u2500'), lines[0])
        self.assertIn('Interviews', lines[2])
        self.browser.press('ArrowUp')
        self.browser.wait_for("document.getElementById('live').textContent.startsWith('Editorials')")

    def test_3_the_border_is_white_while_an_article_loads_and_black_after(self):
        self.browser.press('Enter')
        self.browser.press('Enter')
        self.browser.wait_for("window.kvt8.screenText.includes('E D I T O R I A L')")
        self.assertIn(0xFFFFFF, self.browser.eval('return window.kvt8.borders'))
        self.assertEqual(self.browser.eval('return window.kvt8.borders.slice(-1)[0]'), 0)
        self.assertEqual(self.canvas().rgb(2, 2), BLACK)
        self.browser.press('Escape')
        self.browser.press('Escape')
        self.browser.wait_for("window.kvt8.screenText.split('\\n')[1].includes('Editorials')")


if __name__ == '__main__':
    unittest.main()
