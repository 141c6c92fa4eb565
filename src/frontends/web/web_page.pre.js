// The page's side of the web host (web_host.cpp calls in through Module.kvt8Page):
// drawing on the canvas (which web_layout.pre.js sizes and places), the keyboard,
// the fullscreen switch, the text for screen readers, the suspended program's wait,
// and what the page shows and tells its tests once the reader has ended.
//
// (No destructuring here: emscripten's JavaScript optimizer drops it.)
//
// Everything runs on the page's one thread. Event handlers call the program's
// exported functions while it is suspended in a wait, then wake that wait; they
// never call in while compiled code is on the stack.
Module.kvt8Page = (() => {
  'use strict';
  const kvt8 = (window.kvt8 = window.kvt8 || {});
  kvt8.framesDrawn = kvt8.framesDrawn || 0;
  kvt8.exitStatus = null;
  kvt8.credits = null;
  kvt8.screenText = '';
  kvt8.announced = [];     // the latest announcements, for the tests
  const kAnnouncementsKept = 50;
  kvt8.borders = [];       // every border colour drawn, as 0xRRGGBB
  kvt8.handedBackAt = null;  // performance.now() when the program gave the display back

  // The text screen's cells, and their pixels before scaling.
  const kColumns = 80, kRows = 25, kCellHeight = 16;

  let canvas = null, context = null, cursorBox = null;
  let waiter = null;          // ends the program's current wait
  let started = false;        // the program is running: keys go to it
  let ended = false;
  let scratch = 0;            // a few bytes of the program's memory for key codes
  let firstFramePending = true;
  // The text area on the canvas, in its pixels (web_canvas.cpp says where).
  let textArea = { x: 0, y: 0, width: 0, height: 0 };

  function element(id) { return document.getElementById(id); }

  // The whole page goes fullscreen, not the canvas alone: the browser would stretch
  // a fullscreen canvas to its own shape, and the cursor drawn over it would not show.
  function toggleFullscreen() {
    const page = document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (page.requestFullscreen) {
      page.requestFullscreen().catch(() => {});
    }
  }

  function wake() {
    const done = waiter;
    waiter = null;
    if (done) done();
  }

  // KeyboardEvent.code into the program's memory, zero-terminated.
  function codeIn(code) {
    if (!scratch) scratch = Module._kvt8_web_scratch();
    stringToUTF8(code, scratch, 32);
    return scratch;
  }

  // The character KeyboardEvent.key names, as a code point: keys act by it in the
  // user's layout. -1 where it names no character ("Dead", "Shift"); 0 where it
  // names nothing at all ("", "Unidentified"), and the key acts by its place.
  function labelOf(key) {
    if (typeof key !== 'string' || key.length === 0 || key === 'Unidentified') return 0;
    const first = key.codePointAt(0);
    return key.length === String.fromCodePoint(first).length ? first : -1;
  }

  function onKeyDown(event) {
    if (!started) return;
    if (event.code !== 'Escape') Module.kvt8Audio.gesture();
    if (ended) return;
    const use = Module._kvt8_web_key_down(codeIn(event.code), event.repeat ? 1 : 0,
        event.altKey ? 1 : 0, event.ctrlKey ? 1 : 0, event.metaKey ? 1 : 0,
        event.shiftKey ? 1 : 0, labelOf(event.key));
    if (use !== 0) event.preventDefault();
    if (use === 2 && !event.repeat) toggleFullscreen();
    kvt8.lastKeyAt = performance.now();
    wake();
  }

  function onKeyUp(event) {
    if (!started || ended) return;
    Module._kvt8_web_key_up(codeIn(event.code));
    wake();
  }

  function onKeyboardLost() {
    if (!started || ended) return;
    Module._kvt8_web_keyboard_lost();
    wake();
  }

  // The canvas has a new size: the program draws it all again at once.
  function resized() {
    const at = Module.kvt8Layout.placed();
    if (!at || !started) return;
    Module._kvt8_web_resized(at.width, at.height, Module.kvt8Layout.squarePixels ? 1 : 0,
        at.whole ? 1 : 0, at.ratio);
    placeCursor();
  }

  function init() {
    canvas = Module.canvas || element('screen');
    context = canvas.getContext('2d', { alpha: false });
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    cursorBox = document.createElement('div');
    cursorBox.className = 'kvt8-cursor';
    cursorBox.hidden = true;
    const style = document.createElement('style');
    style.textContent =
        '.kvt8-cursor { position: absolute; background: #aaa; pointer-events: none;' +
        ' animation: kvt8-blink 0.5s steps(1) infinite alternate; }' +
        '@keyframes kvt8-blink { 50% { visibility: hidden; } }' +
        ':root:fullscreen .controls { display: none; }';
    document.head.appendChild(style);
    (element('stage') || document.body).appendChild(cursorBox);
    Module.kvt8Layout.whenPlaced(resized);
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keyup', onKeyUp, true);
    window.addEventListener('blur', onKeyboardLost);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') onKeyboardLost();
    });
    const button = element('fullscreen');
    if (button) button.addEventListener('click', toggleFullscreen);
    // The events a browser lets sound start from: a mouse's press, a finger's (or a
    // pen's) lift; a finger's touch is not one yet.
    const gesture = () => Module.kvt8Audio.gesture();
    window.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'mouse') gesture();
    }, true);
    window.addEventListener('pointerup', (event) => {
      if (event.pointerType !== 'mouse') gesture();
    }, true);
    window.addEventListener('touchend', gesture, true);
    started = true;
    resized();
    Module.kvt8Touch.start(canvas);
  }

  // `since`: when the program began drawing it (the frame is what the screen held
  // then); the time it took is kvt8.lastFrameMs.
  function frameDrawn(since) {
    const now = performance.now();
    kvt8.framesDrawn++;
    kvt8.lastFrameAt = since === undefined ? now : since;
    kvt8.lastFrameMs = now - kvt8.lastFrameAt;
    if (firstFramePending) {
      firstFramePending = false;
      performance.mark('kvt8-first-frame');
      Module.kvt8Loading.firstFrame();
    }
    if (kvt8.lastKeyAt !== undefined) {
      const drawnAt = performance.now();
      // When the browser shows it: its next animation frame.
      requestAnimationFrame(() => {
        kvt8.keyToDrawnMs = drawnAt - kvt8.lastKeyAt;
        kvt8.keyToShownMs = performance.now() - kvt8.lastKeyAt;
        kvt8.lastKeyAt = undefined;
      });
    }
  }

  function placed(x, y, width, height) {
    textArea = { x: x, y: y, width: width, height: height };
    kvt8.textArea = textArea;
  }

  // `width` x `height` canvas pixels of RGBA bytes at (x, y): a band of the text area.
  function putBand(rgba, x, y, width, height, since) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), x, y);
    frameDrawn(since);
  }

  // The margin: the whole canvas around the text area.
  function border(rgb) {
    kvt8.borders.push(rgb);
    const width = canvas.width, height = canvas.height, text = textArea;
    context.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
    context.fillRect(0, 0, width, text.y);
    context.fillRect(0, text.y + text.height, width, height - text.y - text.height);
    context.fillRect(0, text.y, text.x, text.height);
    context.fillRect(text.x + text.width, text.y, width - text.x - text.width, text.height);
    frameDrawn();
  }

  function text(rows, announcement) {
    kvt8.screenText = rows;
    const copy = element('screen-text');
    if (copy) copy.textContent = rows;
    if (announcement) {
      kvt8.announced.push(announcement);
      if (kvt8.announced.length > kAnnouncementsKept) kvt8.announced.shift();
      const live = element('live');
      if (live) live.textContent = announcement;
    }
  }

  // The cursor, as the VGA draws it: scan lines start to end of its cell, blinking.
  let cursorAt = null;
  // In the stage, which the canvas fills: canvas pixels to CSS pixels.
  function placeCursor() {
    if (!cursorAt || !canvas || !canvas.width) return;
    const css = canvas.clientWidth / canvas.width;
    const cellWidth = textArea.width / kColumns, line = textArea.height / (kRows * kCellHeight);
    const at = cursorAt;
    cursorBox.style.left = (textArea.x + at.column * cellWidth) * css + 'px';
    cursorBox.style.top = (textArea.y + (at.row * kCellHeight + at.start) * line) * css + 'px';
    cursorBox.style.width = cellWidth * css + 'px';
    cursorBox.style.height = (at.end - at.start + 1) * line * css + 'px';
    cursorBox.hidden = false;
  }
  function cursor(row, column, start, end) {
    cursorAt = { row: row, column: column, start: start, end: end };
    kvt8.cursor = { row: row, column: column };
    placeCursor();
  }

  // The program has handed the display back: what follows is DOS's screen. The
  // picture's last frame before this (the logo) was shown until now.
  function handBack() {
    kvt8.logoShownAt = kvt8.lastFrameAt;
    kvt8.screenTextAtHandBack = kvt8.screenText;
    kvt8.handedBackAt = performance.now();
  }

  function finish(exitStatus, credits) {
    ended = true;
    kvt8.credits = Array.from(credits);
    kvt8.exitStatus = exitStatus;
    const restart = element('restart');
    if (restart) restart.hidden = false;
    Module.kvt8Audio.end();
  }

  // The program's wait: until a key, a wake or `timeoutMs` (none when negative);
  // `done` resumes the program. Called only from Asyncify's sleep. The browser's
  // timers count whole milliseconds and run a little late: a tick the program waits
  // for would be seen up to a millisecond or two after it is due. So the timer is
  // set to fire just before the deadline, and the rest is waited out in message
  // hops, which (unlike timers set from a timer) the browser does not hold back.
  const kTimerLateMs = 0.3;
  const hops = new MessageChannel();
  let hopDone = null;
  hops.port1.onmessage = () => {
    const next = hopDone;
    hopDone = null;
    if (next) next();
  };
  function wait(timeoutMs, done) {
    let timer = null;
    const deadline = performance.now() + timeoutMs;
    const mine = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      hopDone = null;
      done();
    };
    waiter = mine;
    if (timeoutMs < 0) return;
    const hop = () => {
      hopDone = due;
      hops.port2.postMessage(0);
    };
    const due = () => {
      timer = null;
      if (waiter !== mine) return;
      if (performance.now() >= deadline) wake();
      else hop();
    };
    const early = Math.floor(timeoutMs - kTimerLateMs);
    if (early >= 1) timer = setTimeout(due, early);
    else hop();
  }

  return { init, placed, putBand, border, text, cursor, handBack, finish, wait, wake, codeIn };
})();
