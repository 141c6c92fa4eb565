// Where the song is rendered: the page's song module (song.wasm) and the commands
// the program's sound card sends it (model/song_card.h), off the program's own
// work. web_audio.pre.js calls it on the page's thread and feeds a
// ScriptProcessorNode from the engine it returns, or, with ?audio=worklet, runs
// this function's own source in an AudioWorklet, where it registers the processor
// 'kvt8-song'. Nothing here touches the page: it sees only the module, the
// commands and the buffers to fill, and it answers with reports.
//
// A report is an array: [run, frames driven, ticks driven, the context time just
// after its last frame, the loudest sample since the last report, every frame
// rendered, then pairs of a command's number and the context time from which it is
// heard]. Run is 0 while the stream drives nothing.
//
// (No destructuring here: emscripten's JavaScript optimizer drops it.)
Module.kvt8SongEngine = function kvt8SongEngine(scope) {
  'use strict';
  const kReportFrames = 2048;  // about 43 ms: what the card's lead of 4,096 frames covers twice
  const kPieceFrames = 128;    // Web Audio's render quantum; a tick is 686 frames

  // `module`: the compiled song.wasm; `post(report)` gets the reports.
  function SongEngine(module, frameRate, post) {
    const instance = new WebAssembly.Instance(module, {
      env: { emscripten_notify_memory_growth: () => { this.views = null; } },
      wasi_snapshot_preview1: { proc_exit: () => { throw new Error('song module exited'); } },
    });
    this.song = instance.exports;
    this.song._initialize();
    this.song.kvt8_song_open(frameRate);
    this.rate = frameRate;
    this.post = post;
    this.run = 0;
    this.views = null;       // the module's two planes of one render quantum
    this.sinceReport = 0;
    this.framesRendered = 0;
    this.nextTime = -1;      // the context time the next buffer should start at
    this.reportNext = true;  // the next buffer reports: the first, a run's first, after a gap
    this.heard = [];         // [command number, context time] for the next report
    this.waiting = [];       // sound-changing commands not heard yet: [number, tick count]
  }

  // One command, or an array of them, in the order the program sent them. Each is
  // [number, name, arguments...].
  SongEngine.prototype.commands = function (list) {
    for (let i = 0; i < list.length; i++) this.command(list[i]);
  };
  SongEngine.prototype.command = function (c) {
    const song = this.song;
    switch (c[1]) {
      case 'init': {
        const first = c[2], second = c[3];
        const at = song.kvt8_song_modules(first.length + second.length);
        const bytes = new Uint8Array(song.memory.buffer);
        bytes.set(first, at);
        bytes.set(second, at + first.length);
        song.kvt8_song_init(first.length);
        this.views = null;  // the module's memory may have grown
        break;
      }
      case 'reset': song.kvt8_song_reset(); break;
      case 'subsong': song.kvt8_song_subsong(c[2]); break;
      case 'attenuation': song.kvt8_song_attenuation(c[2], c[3], c[4]); break;
      case 'advance': song.kvt8_song_advance(c[2]); break;
      case 'drive':
        song.kvt8_song_drive(c[3], c[4]);
        this.run = c[2];
        this.reportNext = true;
        // The ticks are counted from 0 again: an attenuation waits for the first.
        for (let i = 0; i < this.waiting.length; i++) {
          if (this.waiting[i][1] >= 0) this.waiting[i][1] = 0;
        }
        break;
      case 'coast':
        song.kvt8_song_coast();
        this.run = 0;
        break;
    }
    // A new attenuation is heard from the player's next tick on; a reset, and a
    // run's start, at once.
    if (c[1] === 'attenuation') this.waiting.push([c[0], song.kvt8_song_ticks_driven()]);
    if (c[1] === 'reset' || c[1] === 'drive') this.waiting.push([c[0], -1]);
  };

  // Fills `left` and `right` (`frames` each) with the song, the first frame at
  // context time `time`, a render quantum at a time (a ScriptProcessorNode's buffers too), so
  // that at most one tick falls in each piece.
  SongEngine.prototype.render = function (left, right, frames, time) {
    for (let done = 0; done < frames; done += kPieceFrames) {
      const piece = Math.min(kPieceFrames, frames - done);
      this.renderPiece(left, right, done, piece, time + done / this.rate);
    }
    this.framesRendered += frames;
    const end = time + frames / this.rate;
    // A buffer that does not follow the last one: the context stopped meanwhile.
    if (this.nextTime >= 0 && Math.abs(time - this.nextTime) > 0.5 / this.rate) {
      this.reportNext = true;
    }
    this.nextTime = end;
    this.sinceReport += frames;
    if (!this.reportNext && this.sinceReport < kReportFrames) return;
    this.reportNext = false;
    this.sinceReport = 0;
    const song = this.song;
    const driving = song.kvt8_song_driving() !== 0;
    const report = [driving ? this.run : 0, song.kvt8_song_frames_driven(),
                    song.kvt8_song_ticks_driven(), end, song.kvt8_song_peak(),
                    this.framesRendered];
    for (let i = 0; i < this.heard.length; i++) report.push(this.heard[i][0], this.heard[i][1]);
    this.heard.length = 0;
    this.post(report);
  };

  SongEngine.prototype.renderPiece = function (left, right, offset, frames, time) {
    const song = this.song;
    const at = song.kvt8_song_render(frames);
    let views = this.views;
    if (frames !== kPieceFrames || !views || views[0].byteOffset !== at) {
      views = [new Float32Array(song.memory.buffer, at, frames),
               new Float32Array(song.memory.buffer, at + 4 * frames, frames)];
      if (frames === kPieceFrames) this.views = views;
    }
    left.set(views[0], offset);
    right.set(views[1], offset);
    this.noteHeard(time, frames);
  };

  // The commands of `waiting` this piece made heard: a reset or a run's start from
  // its first frame, an attenuation from the frame of the first tick after it.
  SongEngine.prototype.noteHeard = function (time, frames) {
    if (this.waiting.length === 0) return;
    const song = this.song;
    const ticks = song.kvt8_song_ticks_driven();
    const tickTime = time + (frames - (song.kvt8_song_frames_driven() -
                                       song.kvt8_song_last_tick_frame())) / this.rate;
    const still = [];
    for (let i = 0; i < this.waiting.length; i++) {
      const w = this.waiting[i];
      if (w[1] < 0) this.heard.push([w[0], time]);
      else if (ticks > w[1]) this.heard.push([w[0], tickTime]);
      else still.push(w);
    }
    this.waiting = still;
    // Told at once: the page may stop the context right after a reset.
    if (this.heard.length) this.reportNext = true;
  };

  if (typeof scope.registerProcessor === 'function') {
    class SongProcessor extends scope.AudioWorkletProcessor {
      constructor(options) {
        super();
        const wasm = new WebAssembly.Module(options.processorOptions.wasm);
        const post = (report) => this.port.postMessage(report);
        this.engine = new SongEngine(wasm, scope.sampleRate, post);
        this.port.onmessage = (event) => this.engine.commands(event.data);
      }
      process(inputs, outputs) {
        const out = outputs[0];
        this.engine.render(out[0], out[1], out[0].length, scope.currentTime);
        return true;
      }
    }
    scope.registerProcessor('kvt8-song', SongProcessor);
  }
  return SongEngine;
};
