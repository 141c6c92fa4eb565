#!/usr/bin/python3
"""The page at work in Debian's headless chromium: the CPU its renderer process,
and all of chromium's processes together, take over 10 s idle in the menu (no
gesture yet, so no sound, but the song's timer runs) and over 10 s with the music
switched off; with the song playing, in fresh browsers round by round (the median,
least and most): the page as it plays by default (a ScriptProcessorNode), the page
with ?audio=worklet (an AudioWorklet), another build of the page if given
(--before), and, as the floor any page with
sound stands on, a page whose running AudioContext plays nothing; the time from a
key event to the frame it changes, drawn and then shown at the browser's next
animation frame; the time from a volume key, and from M off and on, to when its
change is heard (the page notes when the song module first plays it, on the
output's timestamp); and the exit pause (the logo's frame to the hand-back) over N
runs, after a click has started the sound and with Alt-X as the page's first
gesture. The keys and the pauses are of --page (the page's default, or for
instance 'index.html?audio=worklet').

CPU time is each process's threads' time on the CPU (/proc/PID/task/*/schedstat,
in nanoseconds), not the 10 ms ticks of /proc/PID/stat, which miss or double the
audio threads' short wake-ups.

    bench/web/page_runtime.py [--web-dir build-web/web] [--runs 20] [--seconds 10]
                              [--rounds 5] [--before OTHER_WEB_DIR] [--page PAGE]

Needs the web build (./setup --web). Prints one line per figure. A benchmark, not
a test: the figures depend on the machine and on what else runs on it.
"""

import argparse
import pathlib
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'tests' / 'web'))
from kvt8_browser import Browser  # noqa: E402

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


def thread_seconds(pid):
    """Each of the process's threads' time on the CPU so far, by thread id."""
    times = {}
    try:
        tasks = list((pathlib.Path('/proc') / str(pid) / 'task').iterdir())
    except OSError:
        return times
    for task in tasks:
        try:
            times[task.name] = int((task / 'schedstat').read_text().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            pass
    return times


def cpu_share(browser, seconds):
    """The share of one core each kind of chromium process took over `seconds`."""
    pids = [p for p in descendants(browser.driver.service.process.pid) if kind(p)]
    before = {p: thread_seconds(p) for p in pids}
    start = time.monotonic()
    time.sleep(seconds)
    after = {p: thread_seconds(p) for p in pids}
    elapsed = time.monotonic() - start
    shares = {}
    renderers = []
    for p in pids:
        # A thread that ended meanwhile is not counted; the audio threads last.
        share = sum(t - before[p].get(task, 0.0) for task, t in after[p].items()) / elapsed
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


def open_page(browser, web_dir, page='index.html'):
    browser.open_folder_page(web_dir, page)
    browser.wait_for('window.kvt8.screenText.includes("Editorials")', timeout_s=30)


def show_cpu(label, shares):
    parts = ', '.join(f'{name} {100 * share:.2f} %' for name, share in sorted(shares.items())
                      if name != 'renderer')
    print(f'CPU of a core, {label}: renderer {100 * shares.get("renderer", 0):.2f} %, '
          f'all of chromium {100 * sum(shares.values()):.2f} % ({parts})')


# Before the page's scripts: when each key went down.
KEY_TIMES = "window.addEventListener('keydown', () => { window.kvt8KeyAt = performance.now(); }, true);"
# A page whose AudioContext, at the reader's rate and latency, runs from a click and
# plays nothing: what Web Audio itself costs in this browser.
FLOOR_PAGE = """<!doctype html><title>floor</title><canvas id="screen" width="64" height="64"></canvas>
<script>
window.kvt8 = { screenText: 'Editorials', audioHeard: false };
document.addEventListener('mousedown', () => {
  const context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
  context.resume().then(() => { window.kvt8.audioHeard = true; });
}, { once: true });
</script>"""


def heard_after_key(browser, code):
    """From the key to when the change it made is heard: the page notes when it sent
    each sound-changing command and when the song module first plays it, on the
    output's timestamp (getOutputTimestamp). None when no change was heard."""
    browser.press(code)
    deadline = time.monotonic() + 2
    while time.monotonic() < deadline:
        time.sleep(0.05)
        key, changes = browser.eval('return [window.kvt8KeyAt, window.kvt8.audioChanges]')
        after = [c for c in changes if c['at'] > key and c['heard'] is not None]
        if after:
            return after[0]['heard'] - key
    return None


def key_to_heard(browser, presses):
    """Volume keys (minus, then equals, in turn), at varying moments."""
    heard = []
    for i in range(presses):
        ms = heard_after_key(browser, 'Minus' if i % 2 == 0 else 'Equal')
        if ms is not None:
            heard.append(ms)
        time.sleep(0.1 + 0.013 * (i % 7))
    return heard


def m_to_heard(browser, presses):
    """M, off and on again, at varying moments: from the key that switches the song
    off to when it falls silent (the player's reset heard), and from the one that
    switches it on to when the first frame of its new run is heard."""
    off, on = [], []
    for i in range(presses):
        for heard in (off, on):
            ms = heard_after_key(browser, 'KeyM')
            if ms is not None:
                heard.append(ms)
            time.sleep(0.3 + 0.017 * (i % 5))
    return off, on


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
    if not values:
        return 'none measured'
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))]
    return (f'median {statistics.median(values):.3f} ms, 95th percentile {p95:.3f} ms, '
            f'max {values[-1]:.3f} ms (n={len(values)})')


def song_cpu(web_dir, seconds, page):
    """The CPU of one fresh browser with the song playing; its audio path."""
    with Browser() as browser:
        open_page(browser, web_dir, page)
        browser.click_canvas()
        browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
        path = browser.eval('return window.kvt8.audioPath')
        time.sleep(1)
        return cpu_share(browser, seconds), path


def show_rounds(label, runs, floor=None):
    totals = [100 * sum(r.values()) for r in runs]
    renderer = [100 * r.get('renderer', 0) for r in runs]
    kinds = sorted({k for r in runs for k in r if k != 'renderer'})
    parts = ', '.join(f'{k} {100 * statistics.median(r.get(k, 0) for r in runs):.2f} %'
                      for k in kinds)
    above = ''
    if floor is not None:
        above = f'; {statistics.median(totals) - floor:.2f} % above the floor'
    print(f'CPU of a core with the song playing, {label}, over {len(runs)} browsers: all of '
          f'chromium median {statistics.median(totals):.2f} % (least {min(totals):.2f}, most '
          f'{max(totals):.2f}){above}, renderer median {statistics.median(renderer):.2f} % '
          f'({parts})')
    return statistics.median(totals)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--web-dir', default='build-web/web', type=pathlib.Path)
    parser.add_argument('--runs', default=20, type=int)
    parser.add_argument('--seconds', default=10.0, type=float)
    parser.add_argument('--presses', default=40, type=int)
    parser.add_argument('--rounds', default=5, type=int,
                        help='fresh browsers for each figure of the CPU with the song')
    parser.add_argument('--before', type=pathlib.Path,
                        help="another build's folder, measured in the same rounds")
    parser.add_argument('--page', default='index.html',
                        help='the page whose keys and exit pauses are measured')
    args = parser.parse_args()
    web_dir = args.web_dir.resolve()

    with Browser() as browser:
        browser.before_each_page(KEY_TIMES)
        open_page(browser, web_dir, args.page)
        time.sleep(1)
        show_cpu(f'{args.seconds:g} s idle in the menu, no sound yet', cpu_share(browser, args.seconds))
        browser.click_canvas()
        browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
        time.sleep(1)
        clock = browser.eval('return window.kvt8.audioClock')
        rate = (clock['lastContext'] - clock['firstContext']) * 1000 / (clock['lastAt'] - clock['firstAt'])
        print(f'audio clock against performance.now() while playing: {rate:.5f} '
              f'(context seconds per second, over {(clock["lastAt"] - clock["firstAt"]) / 1000:.1f} s)')
        print('volume key to its change heard: '
              + describe(key_to_heard(browser, args.presses // 2)))
        off, on = m_to_heard(browser, args.presses // 4)
        print('M to the song heard stopping: ' + describe(off))
        print('M to the song heard starting again: ' + describe(on))
        drawn, shown = key_latency(browser, args.presses)
        print('key event to its frame on the canvas (menu bar moves): ' + describe(drawn))
        print('key event to the next animation frame after it: ' + describe(shown))
        browser.press('KeyM')
        time.sleep(1)
        show_cpu(f'{args.seconds:g} s idle in the menu with the music switched off (M)',
                 cpu_share(browser, args.seconds))

    with tempfile.TemporaryDirectory(prefix='kvt8-floor-') as floor_dir:
        (pathlib.Path(floor_dir) / 'index.html').write_text(FLOOR_PAGE, encoding='utf-8')
        configs = [('floor', pathlib.Path(floor_dir), 'index.html'),
                   ('this page', web_dir, 'index.html'),
                   ('this page with ?audio=worklet', web_dir, 'index.html?audio=worklet')]
        if args.before:
            configs.append(('the page given with --before', args.before.resolve(), 'index.html'))
        runs = {label: [] for label, _, _ in configs}
        paths = {}
        # Round by round, so that the machine's own load weighs on each alike.
        for _ in range(args.rounds):
            for label, folder, page in configs:
                shares, path = song_cpu(folder, args.seconds, page)
                runs[label].append(shares)
                paths[label] = path
        floor = show_rounds('floor: a running AudioContext that plays nothing', runs['floor'])
        for label, _, _ in configs[1:]:
            path = f' ({paths[label]})' if paths[label] else ''
            show_rounds(label + path, runs[label], floor)

    for gesture_first, label in ((True, 'after a click started the sound'),
                                 (False, 'Alt-X the first gesture')):
        pauses = [exit_pause(web_dir, args.page, gesture_first) for _ in range(args.runs)]
        periods = [p / SONG_PERIOD_MS for p in pauses]
        print(f'exit pause, {label}: {describe(pauses)}; in periods of the song\'s tick: '
              f'{min(periods):.2f} to {max(periods):.2f}')


def exit_pause(web_dir, page, gesture_first):
    with Browser() as browser:
        open_page(browser, web_dir, page)
        if gesture_first:
            browser.click_canvas()
            browser.wait_for('window.kvt8.audioHeard', timeout_s=10)
            time.sleep(0.5)
        browser.press('KeyX', 'AltLeft')
        browser.wait_for('window.kvt8.exitStatus !== null', timeout_s=15)
        page = browser.eval('return window.kvt8')
        return page['handedBackAt'] - page['logoShownAt']


if __name__ == '__main__':
    main()
