// Touch on the page: the canvas's primary pointer, whose taps and swipes the host
// turns into keys (model/touch_input.h: taps on the menus, swipes in an article),
// and the key strip, whose buttons are PC keys, down while held, repeating as a
// keyboard's keys do, up when let go, when the pointer leaves them or when the
// browser takes it. Each event goes to the program (web_touch.cpp), which is then
// woken. A button activated without a pointer (the keyboard, a screen reader) is a
// press and a release.
//
// What the tests and benchmarks read: kvt8.tapToDrawnMs, from a tap's lift to the
// last frame it drew, and kvt8.tapToShownMs, to the browser's next animation frame.
Module.kvt8Touch = (() => {
  'use strict';
  const kDown = 0, kMove = 1, kUp = 2, kCancel = 3, kStill = 4;  // kvt8_web_pointer's kinds
  // A PC keyboard's own repeat: after half a second, about 11 a second.
  const kRepeatDelayMs = 500, kRepeatEveryMs = 92;
  // After a move, when to ask whether the finger has stopped.
  const kStillCheckMs = 160;
  const kvt8 = (window.kvt8 = window.kvt8 || {});

  let canvas = null;
  let pointer = null;  // the id of the pointer down on the canvas
  let stillTimer = null;

  function wake() { Module.kvt8Page.wake(); }

  function send(kind, event) {
    let x = 0, y = 0;
    if (event) {
      const box = canvas.getBoundingClientRect();
      x = (event.clientX - box.left) * canvas.width / box.width;
      y = (event.clientY - box.top) * canvas.height / box.height;
    }
    Module._kvt8_web_pointer(kind, x, y, performance.now());
  }

  function cancel() {
    if (pointer === null) return;
    pointer = null;
    clearTimeout(stillTimer);
    send(kCancel);
    wake();
  }

  function onDown(event) {
    // A second finger is a pinch (the browser's zoom), not a swipe.
    if (!event.isPrimary) return cancel();
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    pointer = event.pointerId;
    try { canvas.setPointerCapture(event.pointerId); } catch (error) { /* gone already */ }
    send(kDown, event);
    wake();
  }

  function onMove(event) {
    if (event.pointerId !== pointer) return;
    send(kMove, event);
    wake();
    clearTimeout(stillTimer);
    stillTimer = setTimeout(() => {
      send(kStill);
      wake();
    }, kStillCheckMs);
  }

  function onUp(event) {
    if (event.pointerId !== pointer) return;
    pointer = null;
    clearTimeout(stillTimer);
    const liftedAt = performance.now(), framesBefore = kvt8.framesDrawn;
    send(kUp, event);
    // The program takes a tap's keys and draws before the wake returns.
    wake();
    if (kvt8.framesDrawn === framesBefore) return;
    kvt8.tapToDrawnMs = kvt8.lastFrameAt + kvt8.lastFrameMs - liftedAt;
    requestAnimationFrame(() => { kvt8.tapToShownMs = performance.now() - liftedAt; });
  }

  function startCanvas() {
    canvas.addEventListener('pointerdown', onDown);
    canvas.addEventListener('pointermove', onMove);
    canvas.addEventListener('pointerup', onUp);
    canvas.addEventListener('pointercancel', (event) => {
      if (event.pointerId === pointer) cancel();
    });
    canvas.addEventListener('lostpointercapture', (event) => {
      if (event.pointerId === pointer) cancel();
    });
    // A long press would open the browser's menu for the picture.
    canvas.addEventListener('contextmenu', (event) => {
      if (pointer !== null || event.pointerType === 'touch') event.preventDefault();
    });
  }

  // A press or a repeat (down), or a release.
  function key(code, down) {
    Module._kvt8_web_strip_key(Module.kvt8Page.codeIn(code), down ? 1 : 0);
  }

  function startStripButton(button) {
    const codes = button.dataset.codes.split(' ');
    let held = false, repeatTimer = null;
    const repeat = () => {
      key(codes[codes.length - 1], true);
      wake();
      repeatTimer = setTimeout(repeat, kRepeatEveryMs);
    };
    const press = () => {
      if (held) return;
      held = true;
      button.classList.add('held');
      for (const code of codes) key(code, true);
      wake();
      repeatTimer = setTimeout(repeat, kRepeatDelayMs);
    };
    const release = () => {
      if (!held) return;
      held = false;
      clearTimeout(repeatTimer);
      button.classList.remove('held');
      for (const code of codes.slice().reverse()) key(code, false);
      wake();
    };
    button.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      // A finger is held to the button it touched; let it go, so that sliding off the
      // button releases the key.
      if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
      press();
    });
    for (const type of ['pointerup', 'pointerleave', 'pointercancel']) {
      button.addEventListener(type, release);
    }
    button.addEventListener('click', (event) => {
      if (event.detail !== 0) return;  // a pointer's click: pressed and released already
      press();
      release();
    });
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // Called once the program runs.
  function start(theCanvas) {
    canvas = theCanvas;
    startCanvas();
    const strip = document.getElementById('key-strip');
    if (strip) strip.querySelectorAll('button[data-codes]').forEach(startStripButton);
  }

  return { start };
})();
