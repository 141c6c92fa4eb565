"""The page and the browser's keys: the reader's keys have their default action
prevented (the page neither scrolls nor navigates) and the browser's shortcuts keep
theirs; Alt-Enter is the page's fullscreen switch and never reaches the reader; when
the page loses the focus every held key is let go; keys act by their labels in other
layouts, where a key's `code` (its place) and `key` (its character) differ."""

import time
import unittest

from kvt8_browser import Browser

# Seen after the page's own handlers: whether each key's default was prevented.
RECORD_DEFAULTS = '''
window.kvt8Defaults = [];
window.addEventListener('keydown', (event) => {
  window.kvt8Defaults.push([event.code, event.altKey, event.ctrlKey, event.defaultPrevented]);
});
'''


class PageKeys(unittest.TestCase):
    def setUp(self):
        self.browser = Browser().__enter__()
        self.addCleanup(self.browser.__exit__, None, None, None)
        self.browser.before_each_page(RECORD_DEFAULTS)
        self.browser.open_folder_page()
        self.browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=20)

    def rows(self):
        return self.browser.eval('return window.kvt8.screenText')

    def test_the_readers_keys_are_kept_from_the_browser_and_its_shortcuts_are_not(self):
        b = self.browser
        for key in ('ArrowDown', 'ArrowUp', 'PageDown', 'Home', 'Minus', 'Equal', 'NumpadAdd'):
            b.press(key)
        b.press('Minus', 'ControlLeft')   # the browser's zoom
        b.press('Space')                   # no reader key
        defaults = {(code, alt, ctrl): prevented for code, alt, ctrl, prevented
                    in b.eval('return window.kvt8Defaults')}
        for key in ('ArrowDown', 'ArrowUp', 'PageDown', 'Home', 'Minus', 'Equal', 'NumpadAdd'):
            self.assertTrue(defaults[(key, False, False)], key)
        self.assertFalse(defaults[('Minus', False, True)])
        self.assertFalse(defaults[('Space', False, False)])
        self.assertFalse(defaults[('ControlLeft', False, True)])
        self.assertEqual(b.eval('return window.scrollY'), 0)
        # Alt-Left is still the browser's back: the page is left.
        page = b.eval('return location.href')
        b.press('ArrowLeft', 'AltLeft')
        b.wait_for('location.href !== ' + repr(page))

    def test_alt_enter_is_the_pages_and_never_the_readers(self):
        b = self.browser
        before = self.rows()
        b.press('Enter', 'AltLeft')
        time.sleep(0.3)
        # The menu did not open the submenu: the reader never saw that Enter.
        self.assertEqual(self.rows(), before)
        defaults = b.eval('return window.kvt8Defaults')
        self.assertIn(['Enter', True, False, True], defaults)
        # The next plain Enter is the reader's again.
        b.press('Enter')
        b.wait_for('window.kvt8.screenText !== ' + repr(before))

    def test_losing_the_focus_lets_every_held_key_go(self):
        b = self.browser
        b.press('Enter')
        b.press('Enter')
        b.wait_for('window.kvt8.screenText.includes("E D I T O R I A L")')
        ways_out = {
            'blur': "window.dispatchEvent(new Event('blur'))",
            'tab hidden': "Object.defineProperty(document, 'visibilityState', "
                          "{value: 'hidden', configurable: true});"
                          "document.dispatchEvent(new Event('visibilitychange'));"
                          "delete document.visibilityState;",
        }
        for name, lose_focus in ways_out.items():
            with self.subTest(way=name):
                b.press('Home')
                time.sleep(0.2)
                top = self.rows()
                # Grey Up held at the top keeps Down from acting ...
                b.key_down('ArrowUp')
                b.press('ArrowDown')
                time.sleep(0.3)
                self.assertEqual(self.rows(), top)
                # ... until the page loses the focus, which releases it.
                b.eval(lose_focus)
                b.press('ArrowDown')
                b.wait_for('window.kvt8.screenText !== ' + repr(top))
                b.key_up('ArrowUp')  # the browser's own release comes later

    def loudest_over(self, seconds):
        """The loudest of the song's buffers played over the next `seconds`."""
        loudest = 0.0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            loudest = max(loudest, self.browser.eval('return window.kvt8.audioPeak'))
            time.sleep(0.02)
        return loudest

    def press_63(self, code, key):
        """63 presses, nine at a time: the keyboard's buffer holds 16."""
        for _ in range(7):
            for _ in range(9):
                self.browser.press(code, key=key)
            time.sleep(0.1)
        time.sleep(0.4)  # through the program, and the buffers before them played

    def test_keys_act_by_their_labels_in_french_and_german_layouts(self):
        b = self.browser
        b.click_canvas()
        b.wait_for('window.kvt8.audioPeak > 0.02', timeout_s=10)
        loud = self.loudest_over(1.5)
        # AZERTY: the comma where US has M leaves the music on; the M right of L
        # switches it off.
        b.press('KeyM', key=',')
        time.sleep(0.5)
        self.assertEqual(b.eval('return window.kvt8.audioState'), 'running')
        b.press('Semicolon', key='m')
        b.wait_for("window.kvt8.audioState !== 'running'", timeout_s=5)
        b.press('Semicolon', key='m')
        b.wait_for("window.kvt8.audioState === 'running'", timeout_s=5)
        # German: the sharp s and the dead acute on the US minus and equals change
        # nothing; its minus (where US has slash) and its unshifted plus do.
        self.press_63('Minus', 'ß')
        self.press_63('Equal', 'Dead')
        self.assertGreater(self.loudest_over(1.5), loud / 3, 'a key of another label')
        self.press_63('Slash', '-')
        self.assertLess(self.loudest_over(1.5), loud / 10, 'the German minus')
        self.press_63('BracketRight', '+')
        self.assertGreater(self.loudest_over(1.5), loud / 3, 'the German plus')
        # AZERTY: Alt with the A where US has Q stays; Alt with its Q leaves. Both
        # the M and that Alt-Q are kept from the browser as the reader's keys.
        b.press('KeyQ', 'AltLeft', key='a')
        time.sleep(0.5)
        self.assertIsNone(b.eval('return window.kvt8.exitStatus'))
        b.press('KeyA', 'AltLeft', key='q')
        b.wait_for('window.kvt8.exitStatus === 0', timeout_s=10)
        defaults = {(code, alt): prevented for code, alt, ctrl, prevented
                    in b.eval('return window.kvt8Defaults')}
        self.assertTrue(defaults[('Semicolon', False)])
        self.assertTrue(defaults[('KeyA', True)])
        self.assertTrue(defaults[('Slash', False)])


if __name__ == '__main__':
    unittest.main()
