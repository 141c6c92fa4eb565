// Renders the built-in song as the page plays it, under node: the page's song
// module (song.wasm) through the page's own engine (web_audio_worklet.pre.js), fed
// the commands the page's sound card sends at start-up and rendered one Web Audio
// render quantum at a time, its float planes turned back into 16-bit samples. The
// result is a WAV file laid out as song_render writes them, for
// song_render_matches_native.cmake to compare with the native render.
//
//   node song_module_render.js SONG_WASM ENGINE_JS SONG_MODULE_CPP OUT_WAV SECONDS ATTENUATION
'use strict';
const fs = require('fs');

const [wasmPath, enginePath, songPath, outPath, secondsText, attenuationText] =
    process.argv.slice(2);
const kRate = 48000, kQuantum = 128;

// The song module's bytes, as the build compiled them into the program.
const source = fs.readFileSync(songPath, 'utf8');
const song = Uint8Array.from(source.slice(source.indexOf('{')).match(/0x[0-9A-Fa-f]{2}/g),
                             (hex) => parseInt(hex, 16));

const Module = {};
new Function('Module', fs.readFileSync(enginePath, 'utf8'))(Module);
const SongEngine = Module.kvt8SongEngine(globalThis);
const engine = new SongEngine(new WebAssembly.Module(fs.readFileSync(wasmPath)), kRate, () => {});
const divisor = Math.floor(1193180 / song[8]);
// As the card sends them: the player started, then the timer handed over a whole
// period before its first tick, as the song's start leaves it.
engine.commands([[1, 'init', song, song], [2, 'subsong', 0],
                 [3, 'attenuation', 0, Number(attenuationText), 0],
                 [4, 'drive', 1, divisor, divisor]]);

const frames = Math.round(Number(secondsText) * kRate);
const wav = Buffer.alloc(44 + frames * 4);
wav.write('RIFF', 0);
wav.writeUInt32LE(36 + frames * 4, 4);
wav.write('WAVEfmt ', 8);
wav.writeUInt32LE(16, 16);
wav.writeUInt16LE(1, 20);
wav.writeUInt16LE(2, 22);
wav.writeUInt32LE(kRate, 24);
wav.writeUInt32LE(kRate * 4, 28);
wav.writeUInt16LE(4, 32);
wav.writeUInt16LE(16, 34);
wav.write('data', 36);
wav.writeUInt32LE(frames * 4, 40);
const left = new Float32Array(kQuantum), right = new Float32Array(kQuantum);
for (let done = 0; done < frames; done += kQuantum) {
  const count = Math.min(kQuantum, frames - done);
  engine.render(left, right, kQuantum, done / kRate);
  for (let i = 0; i < count; i++) {
    wav.writeInt16LE(Math.round(left[i] * 32768), 44 + 4 * (done + i));
    wav.writeInt16LE(Math.round(right[i] * 32768), 44 + 4 * (done + i) + 2);
  }
}
fs.writeFileSync(outPath, wav);
