#!/usr/bin/python3
"""The page's picture and touch in Debian's headless chromium: at each viewport the
tests use (390x844 at DPR 3, 844x390 at DPR 3 and 768x1024 at DPR 2 as touch
screens, 1920x1080 at DPR 1 and 1366x768 at DPR 1.5 with a mouse), the picture's
size in device pixels and how evenly it shows the text mode's pixels (measured on
the canvas, tests/web/kvt8_picture.py); on the touch screens the time from a tap's
lift to the last frame it drew, and to the browser's next animation frame; and what
a frame costs at 1920x1080 while the viewer scrolls (every text row redrawn), the
sharp 1440x1080 picture beside the whole-factor 736x416 one (?scale=integer, one
canvas pixel per text pixel, as the page drew before it scaled).

    bench/web/page_picture.py [--web-dir build-web/web] [--taps 40] [--hold-s 3]

Needs the web build (./setup --web). Prints one line per figure. A benchmark, not
a test: the times depend on the machine and on what else runs on it.
"""

import argparse
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'tests' / 'web'))
import kvt8_picture  # noqa: E402
from kvt8_browser import Browser  # noqa: E402

VIEWPORTS = [(390, 844, 3, True), (844, 390, 3, True), (768, 1024, 2, True),
             (1920, 1080, 1, False), (1366, 768, 1.5, False)]


def describe(values):
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))]
    return (f'median {statistics.median(values):.3f} ms, 95th percentile {p95:.3f} ms, '
            f'max {values[-1]:.3f} ms (n={len(values)})')


def open_page(browser, web_dir, page='index.html'):
    browser.open_folder_page(web_dir, page=page)
    browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=30)


def picture_line(browser, name):
    at = kvt8_picture.placement(browser)
    measured = kvt8_picture.measure(browser)
    parts = []
    for axis in ('across', 'down'):
        found = measured[axis]
        parts.append(f'{axis}: worst width error {found["worst_width_error"]:.3f} px, '
                     f'neighbours differ by at most {found["worst_neighbour_difference"]:.3f} px, '
                     f'at most {found["most_blended_side_by_side"]} blended side by side '
                     f'({found["runs"]} runs)')
    box = at['canvas']['box']
    print(f'{name}: picture {at["canvas"]["width"]}x{at["canvas"]["height"]} device px '
          f'({box["width"]:.1f}x{box["height"]:.1f} CSS px, panel {at["layout"]["arrangement"]}), '
          f'{measured["scale_x"]:.3f} x {measured["scale_y"]:.3f} device px per text pixel; '
          + '; '.join(parts))


def tap_latency(browser, taps):
    """Taps alternately on "Interviews", which opens its box, and outside the boxes,
    which closes it."""
    drawn, shown = [], []
    for i in range(taps):
        browser.eval('window.kvt8.tapToDrawnMs = null; window.kvt8.tapToShownMs = null;')
        if i % 2 == 0:
            browser.tap_cell(2, 5)
        else:
            browser.tap_cell(20, 60)
        browser.wait_for('window.kvt8.tapToShownMs !== null', timeout_s=5)
        values = browser.eval('return [window.kvt8.tapToDrawnMs, window.kvt8.tapToShownMs]')
        drawn.append(values[0])
        shown.append(values[1])
        time.sleep(0.05)
    return drawn, shown


def frame_costs(web_dir, page, hold_s):
    """The time each frame took to draw (program began drawing to the canvas holding
    it) while grey Down is held in a long article at 1920x1080."""
    with Browser() as browser:
        browser.emulate(1920, 1080, 1)
        open_page(browser, web_dir, page)
        browser.press('ArrowDown')
        browser.press('Enter')
        browser.press('Enter')
        browser.wait_for('window.kvt8.screenText.includes("T A L K I N G")', timeout_s=10)
        time.sleep(0.3)
        size = browser.eval('return [window.kvt8.layout.width, window.kvt8.layout.height]')
        browser.eval('''
            const page = window.kvt8;
            page.frameCosts = [];
            let last = page.lastFrameMs;
            Object.defineProperty(page, 'lastFrameMs', {
              get() { return last; },
              set(value) { last = value; page.frameCosts.push(value); },
            });''')
        browser.hold('ArrowDown', hold_s, repeat_every_s=0.033)
        time.sleep(0.3)
        costs = [c for c in browser.eval('return window.kvt8.frameCosts') if c > 0]
        return size, costs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--web-dir', default='build-web/web', type=pathlib.Path)
    parser.add_argument('--taps', default=40, type=int)
    parser.add_argument('--hold-s', default=3.0, type=float)
    args = parser.parse_args()
    web_dir = args.web_dir.resolve()

    for width, height, ratio, touch in VIEWPORTS:
        name = f'{width}x{height} at DPR {ratio:g}' + (' (touch)' if touch else '')
        with Browser() as browser:
            browser.emulate(width, height, ratio, touch=touch)
            open_page(browser, web_dir)
            time.sleep(0.3)
            picture_line(browser, name)
            if touch:
                drawn, shown = tap_latency(browser, args.taps)
                print(f'{name}: a tap\'s lift to the last frame it drew: ' + describe(drawn))
                print(f'{name}: a tap\'s lift to the next animation frame: ' + describe(shown))

    for page, label in (('index.html', 'sharp'), ('index.html?scale=integer', 'whole factors')):
        size, costs = frame_costs(web_dir, page, args.hold_s)
        print(f'a frame of the scrolling viewer at 1920x1080, {label} ({size[0]}x{size[1]}): '
              + describe(costs))


if __name__ == '__main__':
    main()
