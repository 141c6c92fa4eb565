// The page's audio (web_song_link.cpp calls in through Module.kvt8Audio): a Web
// Audio graph that plays the song as the page's song module renders it: in a
// ScriptProcessorNode on the page's thread, or, with ?audio=worklet, on the
// browser's audio thread in an AudioWorklet (web_audio_worklet.pre.js). The
// worklet hears a key sooner (about 45 ms against 110, which is the larger
// buffer the page's thread needs), but costs more of the machine: Chromium calls
// it 375 times a second, which takes more than the song itself (6.7 % of a core
// for all of Chromium against 5.5 %), so the reader who wants the quicker volume
// keys asks for it.
// The program's sound card (model/song_card.h) sends the player's commands here;
// they go to the module in order, queued until it is loaded. The module reports
// what it has played; each report tells the card how many frames of its run have
// been played and when the program is to see the last of them.
//
// The browser lets a page make sound only after a gesture: the context is made at
// once but runs from the first key press (but Esc) or click, and the hint beside
// the picture says so until then. While the context does not run, or the reports
// stop, a watchdog tells the card, which keeps the timer on the wall clock
// meanwhile: the timer never stops, and the exit pause ends on time even if the
// browser never lets the output start.
Module.kvt8Audio = (() => {
  'use strict';
  const kvt8 = (window.kvt8 = window.kvt8 || {});
  kvt8.audioState = 'closed';
  kvt8.audioPath = null;        // 'worklet' or 'script', once the song module is loaded
  kvt8.audioPeak = 0;           // the loudest sample of the latest report
  kvt8.audioFramesRendered = 0;
  kvt8.audioHeard = false;      // a report has come while the context ran
  kvt8.audioSeenAt = [];        // the latest reports' runs, frames, and when their last is seen
  kvt8.audioChanges = [];       // when each sound-changing command was sent, and heard
  const kKept = 64;

  const kScriptFrames = 2048;   // the ScriptProcessorNode's buffers, about 43 ms
  const kWatchMs = 200;
  // A closed output stops this long after: the player's reset is heard first, and
  // an M that starts the song again at once finds the context still running.
  const kStopAfterMs = 150;
  const kSilentMs = 1000;       // this long without a report: stalled
  const kDriftSmoothing = 64;   // reports, about 3 s
  // An output that has just started tells its timestamps some tens of milliseconds
  // off for its first buffers.
  const kSettleMs = 300;

  let context = null, node = null;
  let rate = 48000;
  let open = false;
  let lastReportAt = 0;
  let watchdog = null;
  let stopping = null;          // the timer that stops a closed output
  let gestured = false;
  let loading = null;           // the song module's loading, once begun
  let engine = null;            // the engine on this thread, for the ScriptProcessorNode
  let target = null;            // where commands go: (list) => ...
  let queued = [];              // commands before the module is there
  let pendingAdvance = 0;       // ticks of AdvancePlayer not sent yet
  let commandNumber = 0;
  const sentAt = new Map();     // sound-changing command -> performance.now() it was sent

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

  // --- The song module ---

  // song.wasm's bytes: beside the page, or inside it (the single file).
  function songBytes() {
    if (Module.kvt8SongWasm) {
      const text = atob(Module.kvt8SongWasm);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return Promise.resolve(bytes.buffer);
    }
    return fetch('song.wasm').then((response) => {
      if (!response.ok) throw new Error('song.wasm: ' + response.status);
      return response.arrayBuffer();
    });
  }

  function load() {
    if (loading) return;
    loading = songBytes().then((bytes) => {
      const worklet = new URLSearchParams(window.location.search).get('audio') === 'worklet';
      if (!worklet || !context.audioWorklet || !window.AudioWorkletNode) return onThisThread(bytes);
      return inWorklet(bytes).catch(() => onThisThread(bytes));
    }).then(() => {
      const waiting = queued;
      queued = [];
      if (waiting.length) target(waiting);
      if (open) connect();
    }).catch((error) => {
      // No song module: the reader runs silent, the timer on the wall clock.
      console.warn('kvt8: the song cannot play:', error);
      hint(false);
    });
  }

  function inWorklet(bytes) {
    // As a data: URL, which a page opened from a file may load too (a blob: URL it
    // may not).
    const source = '(' + Module.kvt8SongEngine.toString() + ')(globalThis);';
    const url = 'data:text/javascript;charset=utf-8,' + encodeURIComponent(source);
    return context.audioWorklet.addModule(url).then(() => {
      node = new AudioWorkletNode(context, 'kvt8-song', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { wasm: bytes },
      });
      node.port.onmessage = (event) => reported(event.data);
      target = (list) => node.port.postMessage(list);
      kvt8.audioPath = 'worklet';
    });
  }

  function onThisThread(bytes) {
    return WebAssembly.compile(bytes).then((module) => {
      const SongEngine = Module.kvt8SongEngine(window);
      engine = new SongEngine(module, context.sampleRate, reported);
      node = context.createScriptProcessor(kScriptFrames, 0, 2);
      node.onaudioprocess = (event) => {
        const out = event.outputBuffer;
        engine.render(out.getChannelData(0), out.getChannelData(1), out.length,
                      event.playbackTime);
      };
      target = (list) => engine.commands(list);
      kvt8.audioPath = 'script';
    });
  }

  function connect() {
    if (node) node.connect(context.destination);
    if (gestured) context.resume().catch(() => {});
  }

  // Commands, in the order the card sends them; the ticks of AdvancePlayer go
  // together, before whatever follows them.
  function send(command) {
    if (command[0] !== 'advance' && pendingAdvance > 0) flushAdvance();
    const numbered = [++commandNumber].concat(command);
    if (command[0] === 'attenuation' || command[0] === 'reset' || command[0] === 'drive') {
      sentAt.set(commandNumber, performance.now());
      if (sentAt.size > kKept) sentAt.delete(sentAt.keys().next().value);
    }
    if (target) target([numbered]);
    else queued.push(numbered);
  }
  function flushAdvance() {
    const ticks = pendingAdvance;
    pendingAdvance = 0;
    send(['advance', ticks]);
  }

  // --- Reports ---

  // When the program is to see the end of a report of `frames` frames of run
  // `run`, in performance.now() milliseconds. A run's frames follow one another in
  // the stream without a gap, so they are counted at the stream's rate from the
  // run's first report, seen as it arrives: the frames are seen at the audio
  // clock's pace, a little ahead of the speaker (by about the output's latency).
  // Where the output tells when it plays what (getOutputTimestamp), the schedule
  // follows the audio clock's drift against the page's. A report later than its
  // frames were due moves the whole schedule later by as much, never earlier: no
  // tick is due before its frames are played.
  let anchor = null;
  function audioClockOffsetMs() {
    if (!context.getOutputTimestamp) return null;
    const stamp = context.getOutputTimestamp();
    if (!(stamp.performanceTime > 0)) return null;
    return stamp.performanceTime - stamp.contextTime * 1000;
  }
  function seenAtMs(run, frames, now) {
    if (anchor === null || anchor.run !== run) {
      anchor = { run: run, at: now - frames * 1000 / rate, offset: null, drift: 0,
                 settled: now + kSettleMs };
    }
    // The output's timestamps jitter by a few tenths of a millisecond: only their
    // trend counts, from where they stand once the output has settled.
    const offset = now >= anchor.settled ? audioClockOffsetMs() : null;
    if (offset !== null) {
      if (anchor.offset === null) anchor.offset = offset;
      anchor.drift += (offset - anchor.offset - anchor.drift) / kDriftSmoothing;
    }
    const seen = anchor.at + frames * 1000 / rate + anchor.drift;
    if (seen >= now) return seen;
    anchor.at += now - seen;
    return now;
  }

  // The performance.now() time at which context time `time` is heard.
  function heardAtMs(time) {
    if (!context.getOutputTimestamp) return null;
    const stamp = context.getOutputTimestamp();
    return stamp.performanceTime + (time - stamp.contextTime) * 1000;
  }

  function reported(report) {
    for (let i = 6; i + 1 < report.length; i += 2) {
      const at = sentAt.get(report[i]);
      sentAt.delete(report[i]);
      if (at === undefined) continue;
      kvt8.audioChanges.push({ at: at, heard: heardAtMs(report[i + 1]) });
      if (kvt8.audioChanges.length > kKept) kvt8.audioChanges.shift();
    }
    if (!open || context.state !== 'running') return;
    const now = performance.now();
    lastReportAt = now;
    kvt8.audioPeak = report[4];
    kvt8.audioFramesRendered = report[5];
    // The audio clock against the page's, for measurements.
    const clock = kvt8.audioClock || (kvt8.audioClock = { firstAt: now, firstContext: report[3] });
    clock.lastAt = now;
    clock.lastContext = report[3];
    if (!kvt8.audioHeard) {
      kvt8.audioHeard = true;
      hint(false);
      Module._kvt8_web_audio_heard();
    }
    const run = report[0];
    const seenAt = run !== 0 ? seenAtMs(run, report[1], now) : now;
    if (run !== 0) {
      kvt8.audioSeenAt.push({ run: run, frames: report[1], at: seenAt });
      if (kvt8.audioSeenAt.length > kKept) kvt8.audioSeenAt.shift();
    }
    Module._kvt8_web_song_reported(run, report[1], seenAt);
  }

  function watch() {
    if (!open) return;
    if (pendingAdvance > 0 && target) flushAdvance();
    const quiet = context.state !== 'running' || performance.now() - lastReportAt > kSilentMs;
    if (!quiet) return;
    anchor = null;
    Module._kvt8_web_audio_stalled();
  }

  return {
    // True when the page has Web Audio at `framesPerSecond`. Nothing plays before
    // the first gesture.
    open(framesPerSecond) {
      rate = framesPerSecond;
      if (!make() || context.sampleRate !== rate) {
        hint(false);  // no sound to wait for: the reader runs silent
        return false;
      }
      open = true;
      lastReportAt = 0;
      anchor = null;
      clearTimeout(stopping);
      stopping = null;
      load();
      if (target) connect();
      watchdog = setInterval(watch, kWatchMs);
      // A context that does not run yet (no gesture so far) stalls the stream at
      // once, as soon as the program waits, so the timer goes on on the wall clock.
      setTimeout(watch, 0);
      if (!gestured) hint(true);
      return true;
    },
    close() {
      open = false;
      kvt8.audioPeak = 0;  // nothing plays
      hint(false);
      if (watchdog !== null) clearInterval(watchdog);
      watchdog = null;
      clearTimeout(stopping);
      stopping = setTimeout(() => {
        stopping = null;
        if (node && target) node.disconnect();
        // A context left running would keep the audio thread busy with silence.
        if (context && context.state === 'running') context.suspend().catch(() => {});
      }, kStopAfterMs);
    },
    gesture() {
      if (gestured) return;
      gestured = true;
      // The sound starts now: the hint goes with this gesture, so that the picture
      // it made room for is placed again at once, not under the reader's next tap.
      hint(false);
      if (context && open) context.resume().catch(() => {});
    },
    end() {
      hint(false);
    },
    init(first, second) { send(['init', first, second]); },
    reset() { send(['reset']); },
    subsong(subsong) { send(['subsong', subsong]); },
    attenuation(low, high, firstHigh) { send(['attenuation', low, high, firstHigh]); },
    advance(ticks) { pendingAdvance += ticks; },
    drive(run, divisor, clocksUntilTick) { send(['drive', run, divisor, clocksUntilTick]); },
    coast() { send(['coast']); },
  };
})();
