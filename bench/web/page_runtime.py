#!/usr/bin/python3
"""The page at work in Debian's headless chromium: the CPU its renderer process,
and all of chromium's processes together, take over 10 s idle in the menu (no
gesture yet, so no sound, but the song's timer runs), over 10 s with the song
playing and over 10 s with the music switched off; the time from a key event to the
frame it changes, drawn and then shown at the browser's next animation frame; the
time from a volume key to when the first buffer the page fills after it is heard
(its playbackTime on the output's timestamp); and the exit pause (the logo's frame
to the hand-back) over N runs, after a click has started the sound and with Alt-X
as the page's first gesture.

    bench/web/page_runtime.py [--web-dir build-web/web] [--runs 20] [--seconds 10]

Needs the web build (./setup --web). Prints one line per figure. A benchmark, not
a test: the figures depend on the machine and on what else runs on it.
"""

import argparse
import os
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'tests' / 'web'))
from kvt8_browser import Browser  # noqa: E402

CLOCK_TICKS = os.sysconf('SC_CLK_TCK')
SONG_PERIOD_MS = 17045 / 1193180 * 1000


def descendants(pid):
    """Every process below `pid`, from /proc."""
    children = {}
    for entry in pathlib.Path('/proc').iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / 'stat').read_text().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def kind(pid):
    """The chromium process kind from its command line (which a child rewrites into
    one line), with the utility processes told apart; None for other processes."""
    try:
        raw = (pathlib.Path('/proc') / str(pid) / 'cmdline').read_bytes()
    except OSError:
        return None
    args = raw.replace(b'\0', b' ').split()
    if not args or b'chrom' not in args[0]:
        return None
    kind_name, sub = 'browser', ''
    for arg in args:
        if arg.startswith(b'--type='):
            kind_name = arg[7:].decode()
        elif arg.startswith(b'--utility-sub-type='):
            sub = ' ' + arg.split(b'=', 1)[1].decode().split('.')[0]
        elif arg == b'--top-chrome-webui':
            return 'renderer (browser UI)'
    if kind_name == 'zygote':
        return None
    return kind_name + (sub if kind_name == 'utility' else '')


def cpu_seconds(pid):
    try:
        fields = (pathlib.Path('/proc') / str(pid) / 'stat').read_text().rsplit(')', 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cpu_share(browser, seconds):
    """The share of one core each kind of chromium process took over `seconds`."""
    pids = [p for p in descendants(browser.driver.service.process.pid) if kind(p)]
    before = {p: cpu_seconds(p) for p in pids}
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    shares = {}
    renderers = []
    for p in pids:
        share = (cpu_seconds(p) - before[p]) / elapsed
        if kind(p) == 'renderer':
            renderers.append(share)
            continue
        shares[kind(p)] = shares.get(kind(p), 0.0) + share
    # The page's renderer is the busy one; a spare renderer waits beside it.
    renderers.sort(reverse=True)
    shares['renderer'] = renderers[0] if renderers else 0.0
    if len(renderers) > 1:
        shares['other renderers'] = sum(renderers[1:])
    return shares


def open_page(browser, web_dir):
    browser.open_folder_page(web_dir)
    browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=30)


def show_cpu(label, shares):
    parts = ', '.join(f'{name} {100 * share:.2f} %' for name, share in sorted(shares.items())
                      if name != 'renderer')
    print(f'CPU of a core, {label}: renderer {100 * shares.get("renderer", 0):.2f} %, '
          f'all of chromium {100 * sum(shares.values()):.2f} % ({parts})')


# Before the page's scripts: when each key went down.
KEY_TIMES = "window.addEventListener('keydown', () => { window.kvt8KeyAt = performance.now(); }, true);"


def key_to_heard(browser, presses):
    """Volume keys (minus, then equals, in turn): from the key to when the first buffer
    filled after it, which holds the change, is heard (the page notes when each buffer
    was filled and when the output plays it, from getOutputTimestamp)."""
    heard = []
    for i in range(presses):
        browser.press('Minus' if i % 2 == 0 else 'Equal')
        time.sleep(0.3 + 0.013 * (i % 7))
        key, filled = browser.eval('return [window.kvt8KeyAt, window.kvt8.audioFilled]')
        after = [f for f in filled if f['at'] > key]
        if after:
            heard.append(after[0]['heard'] - key)
    return heard


def key_latency(browser, presses):
    drawn, shown = [], []
    for i in range(presses):
        browser.eval('window.kvt8.keyToDrawnMs = null; window.kvt8.keyToShownMs = null;')
        browser.press('ArrowDown' if i % 2 == 0 else 'ArrowUp')
        browser.wait_for('window.kvt8.keyToShownMs !== null', timeout_s=5)
        values = browser.eval('return [window.kvt8.keyToDrawnMs, window.kvt8.keyToShownMs]')
        drawn.append(values[0])
        shown.append(values[1])
        time.sleep(0.05)
    return drawn, shown


def describe(values):
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))]
    return (f'median {statistics.median(values):.3f} ms, 95th percentile {p95:.3f} ms, '
            f'max {values[-1]:.3f} ms (n={len(values)})')


def exit_pause(web_dir, gesture_first):
    with Browser() as browser:
        open_page(browser, web_dir)
        if gesture_first:
            browser.click_canvas()
            browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
            time.sleep(0.5)
        browser.press('KeyX', 'AltLeft')
        browser.wait_for('window.kvt8.exitStatus !== null', timeout_s=15)
        page = browser.eval('return window.kvt8')
        return page['handedBackAt'] - page['logoShownAt']


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--web-dir', default='build-web/web', type=pathlib.Path)
    parser.add_argument('--runs', default=20, type=int)
    parser.add_argument('--seconds', default=10.0, type=float)
    parser.add_argument('--presses', default=40, type=int)
    args = parser.parse_args()
    web_dir = args.web_dir.resolve()

    with Browser() as browser:
        browser.before_each_page(KEY_TIMES)
        open_page(browser, web_dir)
        time.sleep(1)
        show_cpu(f'{args.seconds:g} s idle in the menu, no sound yet', cpu_share(browser, args.seconds))
        browser.click_canvas()
        browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
        time.sleep(1)
        show_cpu(f'{args.seconds:g} s in the menu with the song playing',
                 cpu_share(browser, args.seconds))
        clock = browser.eval('return window.kvt8.audioClock')
        rate = (clock['lastContext'] - clock['firstContext']) * 1000 / (clock['lastAt'] - clock['firstAt'])
        print(f'audio clock against performance.now() while playing: {rate:.5f} '
              f'(context seconds per second, over {(clock["lastAt"] - clock["firstAt"]) / 1000:.1f} s)')
        print('volume key to the first buffer after it heard: '
              + describe(key_to_heard(browser, args.presses // 2)))
        drawn, shown = key_latency(browser, args.presses)
        print('key event to its frame on the canvas (menu bar moves): ' + describe(drawn))
        print('key event to the next animation frame after it: ' + describe(shown))
        browser.press('KeyM')
        time.sleep(1)
        show_cpu(f'{args.seconds:g} s idle in the menu with the music switched off (M)',
                 cpu_share(browser, args.seconds))

    for gesture_first, label in ((True, 'after a click started the sound'),
                                 (False, 'Alt-X the first gesture')):
        pauses = [exit_pause(web_dir, gesture_first) for _ in range(args.runs)]
        periods = [p / SONG_PERIOD_MS for p in pauses]
        print(f'exit pause, {label}: {describe(pauses)}; in periods of the song\'s tick: '
              f'{min(periods):.2f} to {max(periods):.2f}')


if __name__ == '__main__':
    main()
