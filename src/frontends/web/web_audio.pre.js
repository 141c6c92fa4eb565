// The page's audio output (web_audio_output.cpp calls in through Module.kvt8Audio):
// a Web Audio graph whose ScriptProcessorNode asks the sound card for each buffer
// of frames on the page's own thread, so the program needs no second thread and
// no shared memory. The browser lets a page make sound only after a gesture: the
// context is made at once but runs from the first key press (but Esc) or click,
// and the hint beside the picture says so until then. While the context does not
// run, or its callbacks stop, a watchdog tells the card, which keeps the timer on
// the wall clock meanwhile: the timer never stops, and the exit pause ends on time
// even if the browser never lets the output start.
Module.kvt8Audio = (() => {
  'use strict';
  const kvt8 = (window.kvt8 = window.kvt8 || {});
  kvt8.audioState = 'closed';
  kvt8.audioPeak = 0;           // of the last buffer played
  kvt8.audioFramesRendered = 0;
  kvt8.audioHeard = false;      // a buffer has been rendered while the context ran
  kvt8.audioSeenAt = [];        // when the latest buffers' first frames are seen
  kvt8.audioFilled = [];        // when the latest buffers were filled, and when heard
  const kSeenKept = 64;

  const kBufferFrames = 2048;   // about 43 ms at 48 kHz
  const kWatchMs = 200;
  const kSilentMs = 1000;       // this long without a callback: stalled
  const kMostDeviceStepMs = 50;
  const kDriftSmoothing = 64;   // callbacks, about 3 s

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
    context.onstatechange = () => {
      kvt8.audioState = context.state;
      if (context.state !== 'running') setTimeout(watch, 0);
    };
    kvt8.audioState = context.state;
    return true;
  }

  // When the program is to see the first frame of the next buffer of `frames`, in
  // performance.now() milliseconds. The node's buffers follow one another in the
  // stream without a gap, so their frames are counted at the stream's rate from
  // the first buffer since the stream (re)started; not read from
  // event.playbackTime, which the browser works out from where its audio thread is
  // when the callback runs, in steps of the device's own buffers (10 ms here), so
  // that ticks would come up to such a step early or late and an exit pause end
  // short. Where the output tells when it plays what (getOutputTimestamp), the
  // schedule follows the audio clock's drift against the page's. The first buffer
  // is seen one device buffer after its callback (deviceStepMs), not when it is
  // heard: the buffers are seen at the audio clock's pace, ahead of the speaker by
  // about the output's latency, and the timer goes on from where the wall clock
  // left it without the jump that the latency would put into it (the exit pause
  // would grow by that much when the exit key is the page's first gesture). A
  // callback later than its buffer was due moves the whole schedule later by as
  // much, never earlier: no tick is due before its buffer is filled, so the count
  // the program reads never lacks one that is due.
  let anchor = null;
  function audioClockOffsetMs() {
    if (!context.getOutputTimestamp) return null;
    const stamp = context.getOutputTimestamp();
    if (!(stamp.performanceTime > 0)) return null;
    return stamp.performanceTime - stamp.contextTime * 1000;
  }
  // The audio thread runs the graph a device buffer at a time and posts a callback
  // when one ends past a buffer of ours: callbacks run up to that late against the
  // stream, so the schedule starts that much after the first one. Chromium gives it
  // as baseLatency.
  function deviceStepMs() {
    const step = context.baseLatency * 1000;
    return step > 0 && step <= kMostDeviceStepMs ? step : 0;
  }
  function seenAtMs(frames) {
    const now = performance.now();
    const offset = audioClockOffsetMs();
    if (anchor === null) anchor = { at: now + deviceStepMs(), frames: 0, offset: offset, drift: 0 };
    // The output's timestamps jitter by a few tenths of a millisecond: only their
    // trend counts.
    if (offset !== null && anchor.offset !== null) {
      anchor.drift += (offset - anchor.offset - anchor.drift) / kDriftSmoothing;
    }
    const seen = anchor.at + anchor.frames * 1000 / rate + anchor.drift;
    anchor.frames += frames;
    if (seen >= now) return seen;
    anchor.at += now - seen;
    return now;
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
    // When this buffer is heard: its playbackTime on the output's timestamp, for
    // measurements.
    if (context.getOutputTimestamp) {
      const stamp = context.getOutputTimestamp();
      kvt8.audioFilled.push({ at: lastCallbackAt, heard: stamp.performanceTime +
                              (event.playbackTime - stamp.contextTime) * 1000 });
      if (kvt8.audioFilled.length > kSeenKept) kvt8.audioFilled.shift();
    }
    // The audio clock against the page's, for measurements.
    const clock = kvt8.audioClock || (kvt8.audioClock = { firstAt: lastCallbackAt,
                                                          firstContext: event.playbackTime });
    clock.lastAt = lastCallbackAt;
    clock.lastContext = event.playbackTime;
    if (!kvt8.audioHeard) {
      kvt8.audioHeard = true;
      hint(false);
      Module._kvt8_web_audio_heard();
    }
    const frames = out.length;
    const seenAt = seenAtMs(frames);
    kvt8.audioSeenAt.push(seenAt);
    if (kvt8.audioSeenAt.length > kSeenKept) kvt8.audioSeenAt.shift();
    const samples = Module._kvt8_web_fill_audio(frames, seenAt);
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
    if (!quiet) return;
    anchor = null;
    Module._kvt8_web_audio_stalled();
  }

  return {
    // True when the page has Web Audio. Nothing plays until start.
    open(framesPerSecond) {
      rate = framesPerSecond;
      if (!make()) {
        hint(false);  // no sound to wait for: the reader runs silent
        return false;
      }
      open = true;
      return true;
    },
    start() {
      if (!open || running) return;
      node = context.createScriptProcessor(kBufferFrames, 0, 2);
      node.onaudioprocess = onAudioProcess;
      node.connect(context.destination);
      running = true;
      anchor = null;
      lastCallbackAt = 0;
      watchdog = setInterval(watch, kWatchMs);
      // A context that does not run yet (no gesture so far) stalls the stream at
      // once, as soon as the program waits, so the timer goes on on the wall clock.
      setTimeout(watch, 0);
      if (gestured) context.resume().catch(() => {});
      else hint(true);
    },
    close() {
      running = false;
      open = false;
      kvt8.audioPeak = 0;  // nothing plays
      hint(false);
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
