"""The page's picture as the reader sees it, measured in a running page: where the
picture, the panel and the key strip lie in the viewport, and how evenly the
canvas shows the text mode's pixels.

Evenness is measured on the canvas itself, on a line of canvas pixels across (and
one down) a run of the medium shade character, whose VGA glyph is a checkerboard of
single pixels: the line is cut into runs of one VGA colour and the blended pixels
between them. Sharp scaling leaves at most one blended pixel between two runs, and
every run, with its shares of the blended pixels beside it, as wide as the text
pixels it shows (the scale, or a whole multiple of it) to within half a pixel, so
neighbouring runs differ by a pixel at most. Scaling that blurs (linear from the
start) blends pixel after pixel; nearest neighbour at a scale that is no whole
number makes some pixels a whole canvas pixel wider than others.

Used by the tests and by bench/web/page_picture.py.
"""

# The VGA's 16 colours, as the page draws them.
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
_PURE = set(VGA)
MEDIUM_SHADE = '\u2592'  # code page 437's B1h

# What the page tells of the picture: the canvas in the viewport, its pixels, the
# text area on it, the ratio, and the page's own scroll extent.
_PLACEMENT_JS = '''
    const rect = (element) => {
      if (!element || element.hidden || element.offsetParent === null) return null;
      const r = element.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
              width: r.width, height: r.height};
    };
    const canvas = document.getElementById('screen'), root = document.documentElement;
    return {
      viewport: {width: root.clientWidth, height: root.clientHeight},
      scroll: {width: root.scrollWidth, height: root.scrollHeight},
      ratio: window.devicePixelRatio,
      canvas: {width: canvas.width, height: canvas.height, box: rect(canvas)},
      text: window.kvt8.textArea,
      layout: window.kvt8.layout,
      strip: rect(document.getElementById('key-strip')),
      buttons: Array.from(document.querySelectorAll('#key-strip button, .controls button'))
          .filter((b) => rect(b)).map((b) => Object.assign(rect(b), {name: b.textContent})),
    };'''


def placement(browser):
    """Where everything is: see _PLACEMENT_JS."""
    return browser.eval(_PLACEMENT_JS)


def canvas_line(browser, x, y, length, down=False):
    """`length` canvas pixels from (x, y), across or down, as (r, g, b) tuples."""
    data = browser.eval('''
        const canvas = document.getElementById('screen');
        const context = canvas.getContext('2d');
        const down = arguments[3];
        const image = context.getImageData(arguments[0], arguments[1],
            down ? 1 : arguments[2], down ? arguments[2] : 1).data;
        return Array.from(image);''', x, y, length, down)
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 4)]


def segments(pixels):
    """The line as runs of one VGA colour, [colour, width], and blended pixels,
    [colour, None], in order."""
    found = []
    for pixel in pixels:
        if pixel in _PURE and found and found[-1][0] == pixel and found[-1][1] is not None:
            found[-1][1] += 1
        else:
            found.append([pixel, 1 if pixel in _PURE else None])
    return found


def _share(blend, a, b):
    """How much of a blended pixel is colour `b` (the rest is `a`), 0 to 1."""
    axis = [bb - aa for aa, bb in zip(a, b)]
    length = sum(d * d for d in axis)
    if length == 0:
        return 0.5
    return min(1.0, max(0.0, sum((p - aa) * d for p, aa, d in zip(blend, a, axis)) / length))


def evenness(pixels, scale):
    """How evenly `pixels` (a line of the canvas) shows text pixels `scale` canvas
    pixels wide: the most blended pixels side by side, the worst gap between a run's
    width (with its shares of the blends beside it) and the nearest whole number of
    text pixels, the widest difference between neighbouring runs of one text pixel
    each, and how many runs were measured (not those cut by the line's ends)."""
    parts = segments(pixels)
    most_blended = side_by_side = 0
    for _, width in parts:
        side_by_side = side_by_side + 1 if width is None else 0
        most_blended = max(most_blended, side_by_side)
    runs = []  # (covered, text pixels), or None for a run that could not be measured
    for i in range(1, len(parts) - 1):
        colour, width = parts[i]
        if width is None:
            continue
        covered = float(width)
        for side in (-1, 1):
            blend, beyond = parts[i + side], i + 2 * side
            if blend[1] is not None:
                continue  # a sharp edge
            if beyond < 0 or beyond >= len(parts) or parts[beyond][1] is None:
                covered = None  # the blend's other colour is not on the line
                break
            covered += 1 - _share(blend[0], colour, parts[beyond][0])
        runs.append(None if covered is None else (covered, max(1, round(covered / scale))))
    measured = [run for run in runs if run]
    worst = max((abs(covered - count * scale) for covered, count in measured), default=0.0)
    neighbours = [abs(a[0] - b[0]) for a, b in zip(runs, runs[1:])
                  if a and b and a[1] == b[1] == 1]
    return {'most_blended_side_by_side': most_blended, 'worst_width_error': worst,
            'worst_neighbour_difference': max(neighbours, default=0.0), 'runs': len(measured)}


def _shade_run(rows, cells=4):
    """(row, column) of the first `cells` medium shades side by side on the screen."""
    for row, text in enumerate(rows):
        column = text.find(MEDIUM_SHADE * cells)
        if column >= 0:
            return row, column
    raise AssertionError('no run of medium shades on the screen')


def measure(browser):
    """The picture's evenness across and down: evenness() of a canvas line through
    the medium shades, with the scale on each axis."""
    rows = browser.eval('return window.kvt8.screenText').split('\n')
    row, column = _shade_run(rows)
    text = browser.eval('return window.kvt8.textArea')
    scale_x, scale_y = text['width'] / 720, text['height'] / 400

    def unmixed_line(firsts, count, scale, read):
        # Of the canvas lines that show the text lines `firsts`, the one that shows
        # its text line unmixed with the next: the most pixels of one VGA colour.
        lines = [read(y, int(count * scale)) for first in firsts
                 for y in range(int(first * scale), int((first + 1) * scale) + 1)]
        return max(lines, key=lambda line: sum(pixel in _PURE for pixel in line))

    across = unmixed_line(range(row * 16 + 2, row * 16 + 6), 36, scale_y,
                          lambda y, length: canvas_line(
                              browser, text['x'] + int(column * 9 * scale_x), text['y'] + y,
                              length))
    down = unmixed_line(range(column * 9 + 1, column * 9 + 5), 16, scale_x,
                        lambda x, length: canvas_line(
                            browser, text['x'] + x, text['y'] + int(row * 16 * scale_y), length,
                            down=True))
    return {'scale_x': scale_x, 'scale_y': scale_y,
            'across': evenness(across[:int(36 * scale_x)], scale_x),
            'down': evenness(down[:int(16 * scale_y)], scale_y)}


def assert_one_for_one(test, browser):
    """Asserts that the canvas is shown one canvas pixel to one device pixel: as
    large as it has pixels, on whole device pixels (to the 1/64 CSS px that layout
    keeps), and that a band of what the screen shows is the canvas's own pixels."""
    at = placement(browser)
    ratio, box, canvas = at['ratio'], at['canvas']['box'], at['canvas']
    slack = ratio / 64 + 1e-6
    for css, pixels in ((box['width'], canvas['width']), (box['height'], canvas['height'])):
        test.assertLessEqual(abs(css * ratio - pixels), slack, (css, ratio, pixels))
    for css in (box['left'], box['top']):
        test.assertLessEqual(abs(css * ratio - round(css * ratio)), slack, (css, ratio))
    # Bands of rows a third of the way down (menu text, logo, shades) and at the
    # bottom, as the screen shows them: whole CSS pixels that are whole device
    # pixels, so that the screenshot's own clip resamples nothing. A canvas scaled by
    # a pixel's fraction differs from its own pixels somewhere in a band across it,
    # and by the bottom at the latest.
    step = next(n for n in range(1, 65) if abs(n * ratio - round(n * ratio)) < 1e-6)
    band_css, width_css = 8 * step, step * int(box['width'] / step)
    width, _, pixels = browser.canvas_rgba()
    for first_css in (box['top'] + step * round(box['height'] / 3 / step),
                      box['top'] + step * int((box['height'] - band_css) / step)):
        clip = {'x': box['left'], 'y': first_css, 'width': width_css, 'height': band_css}
        shot_width, shot_height, shot = browser.screenshot_rgba(clip)
        first, band, columns = (round((first_css - box['top']) * ratio), round(band_css * ratio),
                                round(width_css * ratio))
        test.assertEqual((shot_width, shot_height), (columns, band))
        shown = [shot[y * columns * 4:(y + 1) * columns * 4] for y in range(band)]
        drawn = [pixels[((first + y) * width) * 4:((first + y) * width + columns) * 4]
                 for y in range(band)]
        test.assertTrue(shown == drawn,
                        f'the screen does not show the canvas pixel for pixel from row {first}')
