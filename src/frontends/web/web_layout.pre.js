// The page's layout: the picture as large as the viewport allows, in the canvas's own
// device pixels, with the panel (the controls and the key strip) below it or beside
// it, whichever leaves the larger picture; nothing outside the viewport, so the page
// never scrolls. The picture keeps the 4:3 shape of the monitors of its day (or
// square pixels with ?pixels=square), and with ?scale=integer whole multiples of its
// pixels only, where one fits. The program scales into the canvas (web_canvas.cpp);
// this file only sizes and places it, again on every resize, orientation change,
// fullscreen change and change of devicePixelRatio (a window moved to another
// screen, the browser's zoom).
//
// The canvas is placed on whole device pixels and is exactly as many device pixels
// as it has, so the browser shows its pixels one for one.
//
// Runs as soon as the page's scripts do, before the program has started: the picture
// area is there from the start.
Module.kvt8Layout = (() => {
  'use strict';
  const kPictureWidth = 736, kPictureHeight = 416;  // the text area and its margin
  const kFourThreeWholeHeight = 552;                // 736 x 4:3
  const kGapCssPx = 8;
  const query = new URLSearchParams(location.search);
  const squarePixels = query.get('pixels') === 'square';
  const wholeFactors = query.get('scale') === 'integer';

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const panel = document.getElementById('panel');
  const strip = document.getElementById('key-strip');
  const keysButton = document.getElementById('keys');
  const coarsePointer = window.matchMedia('(pointer: coarse)');
  let stripChosen = false;  // the reader has opened or closed the strip
  let current = null;       // { width, height, ratio, whole }, device pixels
  const onPlaced = [];

  // The largest picture at whole factors in `width` x `height` device pixels: n x n
  // pixels each with square pixels, else n wide and the nearest whole number to
  // 4/3 n x 416/552 tall. Null when not even 1 x 1 fits.
  function wholePictureIn(width, height) {
    let best = null;
    for (let n = 1; ; n++) {
      const down = squarePixels ? n :
          Math.max(1, Math.round(n * kFourThreeWholeHeight / kPictureHeight));
      if (kPictureWidth * n > width || kPictureHeight * down > height) return best;
      best = { width: kPictureWidth * n, height: kPictureHeight * down, whole: true };
    }
  }

  // How many CSS pixels make a whole number of device pixels: 1 at a ratio of 1, 2
  // or 3, 2 at 1.5; 0 when no small number does.
  function cssStep(ratio) {
    for (let n = 1; n <= 16; n++) {
      if (Math.abs(n * ratio - Math.round(n * ratio)) < 1e-6) return n;
    }
    return 0;
  }

  // The largest picture of the picture's shape in `width` x `height` device pixels,
  // a whole number of CSS pixels each way where the ratio allows (the shape then
  // kept to within a CSS pixel): a browser that lays the page out in whole CSS
  // pixels, as chromium's device emulation does, would round the canvas's box to
  // them and so scale its pixels once more.
  function sharpPictureIn(width, height, ratio) {
    const across = squarePixels ? kPictureWidth : 4, down = squarePixels ? kPictureHeight : 3;
    const step = cssStep(ratio);
    if (step) {
      const unit = Math.round(step * ratio);  // device pixels a step
      for (let steps = Math.floor(Math.min(width, height * across / down) / unit); steps > 0;
           steps--) {
        const tall = Math.round(steps * down / across);
        if (tall * unit <= height) {
          return { width: steps * unit, height: Math.max(1, tall) * unit, whole: false };
        }
      }
    }
    if (width * down <= height * across) {
      return { width: width, height: Math.min(height, Math.round(width * down / across)),
               whole: false };
    }
    return { width: Math.min(width, Math.round(height * across / down)), height: height,
             whole: false };
  }

  function pictureIn(width, height, ratio) {
    width = Math.max(1, width);
    height = Math.max(1, height);
    return (wholeFactors && wholePictureIn(width, height)) ||
        sharpPictureIn(width, height, ratio);
  }

  // The picture that the panel in `arrangement` ('below' or 'beside') leaves room for.
  function tryArrangement(arrangement, viewWidth, viewHeight, ratio) {
    panel.className = arrangement;
    panel.style.width = arrangement === 'below' ? viewWidth + 'px' : '';
    const panelWidth = panel.offsetWidth, panelHeight = panel.offsetHeight;
    const gap = panelWidth > 0 && panelHeight > 0 ? kGapCssPx : 0;
    const roomWidth = arrangement === 'below' ? viewWidth : viewWidth - panelWidth - gap;
    const roomHeight = arrangement === 'below' ? viewHeight - panelHeight - gap : viewHeight;
    return { arrangement: arrangement, panelWidth: panelWidth, panelHeight: panelHeight, gap: gap,
             picture: pictureIn(Math.floor(roomWidth * ratio), Math.floor(roomHeight * ratio),
                                ratio) };
  }

  // A position near `cssPx` on a whole device pixel. Layout keeps positions in 64ths
  // of a CSS pixel, which hold n / ratio exactly only for some n (every third at a
  // ratio of 3): a whole CSS pixel that is also a whole number of device pixels is
  // taken where there is one near, so the canvas is not put a fraction off its pixels.
  function onDevicePixel(cssPx, ratio) {
    for (let distance = 0; distance <= 4; distance++) {
      for (const at of [Math.round(cssPx) - distance, Math.round(cssPx) + distance]) {
        if (at >= 0 && Math.abs(at * ratio - Math.round(at * ratio)) < 1e-6) return at;
      }
    }
    return Math.max(0, Math.round(cssPx * ratio)) / ratio;
  }

  function place() {
    const ratio = window.devicePixelRatio || 1;
    const root = document.documentElement;
    const viewWidth = root.clientWidth, viewHeight = root.clientHeight;
    const below = tryArrangement('below', viewWidth, viewHeight, ratio);
    const beside = tryArrangement('beside', viewWidth, viewHeight, ratio);
    const area = (choice) => choice.picture.width * choice.picture.height;
    const best = area(beside) > area(below) ? beside : below;
    panel.className = best.arrangement;
    panel.style.width = best.arrangement === 'below' ? viewWidth + 'px' : '';

    const picture = best.picture;
    const width = picture.width / ratio, height = picture.height / ratio;
    let left, top, panelLeft, panelTop;
    if (best.arrangement === 'below') {
      top = (viewHeight - (height + best.gap + best.panelHeight)) / 2;
      left = (viewWidth - width) / 2;
      panelLeft = 0;
      panelTop = top + height + best.gap;
    } else {
      left = (viewWidth - (width + best.gap + best.panelWidth)) / 2;
      top = (viewHeight - height) / 2;
      panelLeft = left + width + best.gap;
      panelTop = (viewHeight - best.panelHeight) / 2;
    }
    document.body.classList.add('placed');
    stage.style.left = onDevicePixel(left, ratio) + 'px';
    stage.style.top = onDevicePixel(top, ratio) + 'px';
    stage.style.width = width + 'px';
    stage.style.height = height + 'px';
    panel.style.left = Math.max(0, panelLeft) + 'px';
    panel.style.top = Math.max(0, panelTop) + 'px';

    const changed = !current || current.width !== picture.width ||
        current.height !== picture.height || current.ratio !== ratio ||
        current.whole !== picture.whole;
    if (canvas.width !== picture.width) canvas.width = picture.width;
    if (canvas.height !== picture.height) canvas.height = picture.height;
    current = { width: picture.width, height: picture.height, ratio: ratio, whole: picture.whole };
    window.kvt8 = window.kvt8 || {};
    window.kvt8.layout = { arrangement: best.arrangement, width: picture.width,
                           height: picture.height, ratio: ratio, whole: picture.whole };
    if (changed) for (const listener of onPlaced) listener();
  }

  function showStrip(shown) {
    strip.hidden = !shown;
    keysButton.setAttribute('aria-expanded', shown ? 'true' : 'false');
    place();
  }

  // devicePixelRatio has no event of its own: a media query on the ratio it has now
  // stops matching when it changes, and is then made again for the new one.
  let resolution = null;
  function watchResolution() {
    if (resolution) resolution.removeEventListener('change', onResolution);
    resolution = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    resolution.addEventListener('change', onResolution);
  }
  function onResolution() {
    watchResolution();
    place();
  }

  function start() {
    if (!stage || !canvas || !panel || !strip || !keysButton) return;
    strip.hidden = !coarsePointer.matches;
    keysButton.setAttribute('aria-expanded', strip.hidden ? 'false' : 'true');
    keysButton.addEventListener('click', () => {
      stripChosen = true;
      showStrip(strip.hidden);
    });
    coarsePointer.addEventListener('change', () => {
      if (!stripChosen) showStrip(coarsePointer.matches);
    });
    window.addEventListener('resize', place);
    document.addEventListener('fullscreenchange', place);
    if (screen.orientation) screen.orientation.addEventListener('change', place);
    watchResolution();
    // Whatever else changes the panel's size (a message shown in it, a font loaded).
    if (window.ResizeObserver) new ResizeObserver(place).observe(panel);
    place();
  }

  // `listener` runs after every new size, shape or ratio of the canvas (the canvas is
  // then blank: its owner draws it again).
  function whenPlaced(listener) { onPlaced.push(listener); }

  // The canvas as placed: its size in device pixels, the ratio, whole factors or not.
  function placed() { return current; }

  start();
  return { place, whenPlaced, placed, squarePixels };
})();
