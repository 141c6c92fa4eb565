// The page's song module, song.wasm: one SongStream (model/song_stream.h) behind the
// C functions the page's song engine calls (web_audio_worklet.pre.js). It is a
// module of its own, built without emscripten's JavaScript runtime and without
// exceptions, so that an audio worklet can instantiate it with a handful of
// imports, and the program's module (index.wasm) carries no player or emulator.
// Each render hands back the frames as Web Audio plays them, one float plane per
// channel, so the page only copies them.
//
// Threads: the song engine's, one call at a time.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "frontends/web/model/song_stream.h"

namespace {

// The stream renders at most one of Web Audio's render quanta, or a fallback
// processor's buffer, at a time.
constexpr std::size_t kMostFrames = 4096;

kvt8::web::SongStream* stream = nullptr;
std::vector<std::uint8_t> modules;  // where the page writes the player's modules
std::int16_t pcm[2 * kMostFrames];
float planes[2 * kMostFrames];  // the left plane, then the right one
float peak = 0;

}  // namespace

extern "C" {

// Makes the stream at `frames_per_second`; 0 when it cannot be made.
EMSCRIPTEN_KEEPALIVE int kvt8_song_open(int frames_per_second) {
  if (stream == nullptr && frames_per_second > 0) {
    stream = new kvt8::web::SongStream(static_cast<std::uint32_t>(frames_per_second));
  }
  return stream != nullptr ? 1 : 0;
}

// `bytes` bytes the page writes InitPlayer's two modules into, one after the other.
EMSCRIPTEN_KEEPALIVE std::uint8_t* kvt8_song_modules(int bytes) {
  modules.assign(static_cast<std::size_t>(std::max(bytes, 0)), 0);
  return modules.data();
}

EMSCRIPTEN_KEEPALIVE void kvt8_song_init(int first_bytes) {
  const std::size_t first =
      std::min(static_cast<std::size_t>(std::max(first_bytes, 0)), modules.size());
  const std::span<const std::uint8_t> all(modules);
  stream->InitPlayer(all.first(first), all.subspan(first));
}

EMSCRIPTEN_KEEPALIVE void kvt8_song_reset() { stream->ResetPlayer(); }

EMSCRIPTEN_KEEPALIVE void kvt8_song_subsong(int subsong) {
  stream->StartSubsong(static_cast<std::uint16_t>(subsong));
}

EMSCRIPTEN_KEEPALIVE void kvt8_song_attenuation(int low, int high, int first_high_voice) {
  stream->SetPlayerAttenuation(static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high),
                               static_cast<std::uint8_t>(first_high_voice));
}

EMSCRIPTEN_KEEPALIVE void kvt8_song_advance(int ticks) {
  stream->AdvancePlayer(static_cast<std::uint32_t>(std::max(ticks, 0)));
}

EMSCRIPTEN_KEEPALIVE void kvt8_song_drive(int divisor, int clocks_until_tick) {
  stream->Drive(static_cast<std::uint32_t>(divisor), static_cast<std::uint32_t>(clocks_until_tick));
}

EMSCRIPTEN_KEEPALIVE void kvt8_song_coast() { stream->Coast(); }

// Renders `frames` (at most 4,096) and returns the two float planes, `frames` each.
EMSCRIPTEN_KEEPALIVE float* kvt8_song_render(int frames) {
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(frames, 0)), kMostFrames);
  stream->Render(pcm, count);
  float loudest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const float left = static_cast<float>(pcm[2 * i]) / 32768.0f;
    const float right = static_cast<float>(pcm[2 * i + 1]) / 32768.0f;
    planes[i] = left;
    planes[count + i] = right;
    loudest = std::max({loudest, std::abs(left), std::abs(right)});
  }
  peak = std::max(peak, loudest);
  return planes;
}

// The loudest sample since the last call, from 0 to 1.
EMSCRIPTEN_KEEPALIVE float kvt8_song_peak() {
  const float loudest = peak;
  peak = 0;
  return loudest;
}

// The counts of SongStream, as doubles: JavaScript has no 64-bit integers here.
EMSCRIPTEN_KEEPALIVE double kvt8_song_frames_driven() {
  return static_cast<double>(stream->FramesDriven());
}
EMSCRIPTEN_KEEPALIVE double kvt8_song_ticks_driven() {
  return static_cast<double>(stream->TicksDriven());
}
EMSCRIPTEN_KEEPALIVE double kvt8_song_last_tick_frame() {
  return static_cast<double>(stream->LastTickFrame());
}
EMSCRIPTEN_KEEPALIVE int kvt8_song_driving() { return stream->Driving() ? 1 : 0; }

}  // extern "C"
