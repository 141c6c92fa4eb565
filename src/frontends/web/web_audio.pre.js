// The page's audio output (web_audio_output.cpp calls in through Module.kvt8Audio):
// a Web Audio graph whose ScriptProcessorNode asks the sound card for each buffer
// of frames on the page's own thread, so the program needs no second thread and
// no shared memory. The browser lets a page make sound only after a gesture: the
// context is made at once but runs from the first key press (but Esc) or click,
// and the hint beside the picture says so until then. While the context does not
// run, or its callbacks stop, a watchdog tells the card, which keeps the timer on
// the wall clock meanwhile.
Module.kvt8Audio = (() => {
  'use strict';
  const kvt8 = (window.kvt8 = window.kvt8 || {});
  kvt8.audioState = 'closed';
  kvt8.audioPeak = 0;           // of the last buffer played
  kvt8.audioFramesRendered = 0;
  kvt8.audioHeard = false;      // a buffer has been rendered while the context ran

  const kBufferFrames = 2048;   // about 43 ms at 48 kHz
  const kWatchMs = 200;
  const kSilentMs = 1000;       // this long without a callback: stalled

  let context = null, node = null, gain = null;
  let rate = 48000;
  let open = false, running = false;
  let lastCallbackAt = 0;
  let watchdog = null;
  let gestured = false;

  function hint(shown) {
    const element = document.getElementById('sound-hint');
    if (element) element.hidden = !shown;
  }

  function make() {
    if (context) return true;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    try {
      context = new Context({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (error) {
      try { context = new Context(); } catch (again) { return false; }
    }
    context.onstatechange = () => { kvt8.audioState = context.state; };
    kvt8.audioState = context.state;
    return true;
  }

  // When the first frame of the buffer that starts at context time `playbackTime`
  // reaches the speaker, in performance.now() milliseconds.
  function heardAtMs(playbackTime) {
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      return stamp.performanceTime + (playbackTime - stamp.contextTime) * 1000;
    }
    const latency = (context.outputLatency || context.baseLatency || 0) * 1000;
    return performance.now() + (playbackTime - context.currentTime) * 1000 + latency;
  }

  function onAudioProcess(event) {
    const out = event.outputBuffer;
    const left = out.getChannelData(0), right = out.getChannelData(1);
    if (!running || context.state !== 'running') {
      left.fill(0);
      right.fill(0);
      return;
    }
    lastCallbackAt = performance.now();
    if (!kvt8.audioHeard) {
      kvt8.audioHeard = true;
      hint(false);
      Module._kvt8_web_audio_heard();
    }
    const frames = out.length;
    const samples = Module._kvt8_web_fill_audio(frames, heardAtMs(event.playbackTime));
    if (!samples) {
      left.fill(0);
      right.fill(0);
      return;
    }
    const pcm = new Int16Array(HEAPU8.buffer, samples, frames * 2);
    let peak = 0;
    for (let i = 0; i < frames; i++) {
      const l = pcm[2 * i] / 32768, r = pcm[2 * i + 1] / 32768;
      left[i] = l;
      right[i] = r;
      const m = Math.max(Math.abs(l), Math.abs(r));
      if (m > peak) peak = m;
    }
    kvt8.audioPeak = peak;
    kvt8.audioFramesRendered += frames;
  }

  function watch() {
    if (!running) return;
    const quiet = context.state !== 'running' || performance.now() - lastCallbackAt > kSilentMs;
    if (quiet) Module._kvt8_web_audio_stalled();
  }

  return {
    // True when the page has Web Audio. Nothing plays until start.
    open(framesPerSecond) {
      rate = framesPerSecond;
      if (!make()) return false;
      open = true;
      return true;
    },
    start() {
      if (!open || running) return;
      node = context.createScriptProcessor(kBufferFrames, 0, 2);
      node.onaudioprocess = onAudioProcess;
      node.connect(context.destination);
      running = true;
      lastCallbackAt = 0;
      watchdog = setInterval(watch, kWatchMs);
      if (gestured) context.resume().catch(() => {});
      else hint(true);
    },
    close() {
      running = false;
      open = false;
      if (watchdog !== null) clearInterval(watchdog);
      watchdog = null;
      if (node) {
        node.onaudioprocess = null;
        node.disconnect();
        node = null;
      }
      // A context left running would keep the audio thread busy with silence.
      if (context && context.state === 'running') context.suspend().catch(() => {});
    },
    gesture() {
      if (gestured) return;
      gestured = true;
      if (!running) hint(false);
      if (context && running) context.resume().catch(() => {});
    },
    end() {
      hint(false);
    },
    rate() { return context ? context.sampleRate : rate; },
  };
})();
