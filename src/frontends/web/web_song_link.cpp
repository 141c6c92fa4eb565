/*
 * Carries player commands from the program to the page's song engine and the engine's reports back
 * to the card. Outgoing methods forward at once to Module.kvt8Audio and keep no state here.
 * Incoming calls arrive through the exported functions, find the current link through a file-wide
 * pointer and are dropped when there is no link; timing reports and stalls are dropped too when no
 * card is set.
 */
#include "frontends/web/web_song_link.h"

#include <emscripten.h>

#include <cmath>

namespace kvt8::web {
namespace {

WebSongLink* current_link = nullptr;

EM_JS(int, AudioOpen, (int frames_per_second),
      { return Module.kvt8Audio.open(frames_per_second) ? 1 : 0; });
EM_JS(void, AudioClose, (), { Module.kvt8Audio.close(); });
// HEAPU8.slice copies, so the page gets its own bytes of both modules and nothing it keeps points
// into the program's memory, which may be reused or grow afterwards.
EM_JS(void, AudioInit,
      (const std::uint8_t* first, int first_bytes, const std::uint8_t* second, int second_bytes), {
        Module.kvt8Audio.init(HEAPU8.slice(first, first + first_bytes),
                              HEAPU8.slice(second, second + second_bytes));
      });
EM_JS(void, AudioReset, (), { Module.kvt8Audio.reset(); });
EM_JS(void, AudioSubsong, (int subsong), { Module.kvt8Audio.subsong(subsong); });
EM_JS(void, AudioAttenuation, (int low, int high, int first_high_voice),
      { Module.kvt8Audio.attenuation(low, high, first_high_voice); });
EM_JS(void, AudioAdvance, (int ticks), { Module.kvt8Audio.advance(ticks); });
EM_JS(void, AudioDrive, (int run, int divisor, int clocks_until_tick),
      { Module.kvt8Audio.drive(run, divisor, clocks_until_tick); });
EM_JS(void, AudioCoast, (), { Module.kvt8Audio.coast(); });

}  // namespace

// The newest link takes over the page's calls; the destructor clears the pointer, so later calls
// find nothing.
WebSongLink::WebSongLink() { current_link = this; }

WebSongLink::~WebSongLink() { current_link = nullptr; }

WebSongLink* WebSongLink::Current() { return current_link; }

bool WebSongLink::Open(std::uint32_t frames_per_second) {
  // A browser that cannot run the context at the stream's rate would play it at
  // another pitch and pace: no card then.
  return AudioOpen(static_cast<int>(frames_per_second)) != 0;
}

void WebSongLink::Close() { AudioClose(); }

void WebSongLink::InitPlayer(std::span<const std::uint8_t> first_module,
                             std::span<const std::uint8_t> second_module) {
  AudioInit(first_module.data(), static_cast<int>(first_module.size()), second_module.data(),
            static_cast<int>(second_module.size()));
}

void WebSongLink::ResetPlayer() { AudioReset(); }

void WebSongLink::StartSubsong(std::uint16_t subsong) { AudioSubsong(subsong); }

void WebSongLink::SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                       std::uint8_t first_high_voice) {
  AudioAttenuation(low, high, first_high_voice);
}

void WebSongLink::AdvancePlayer(std::uint32_t ticks) { AudioAdvance(static_cast<int>(ticks)); }

void WebSongLink::Drive(std::uint32_t run, std::uint32_t divisor, std::uint32_t clocks_until_tick) {
  // Unsigned values cross as ints with the same 32 bits. A run of 4,294,967,295 leaves as -1, and
  // the cast in kvt8_web_song_reported turns -1 back into 4,294,967,295.
  AudioDrive(static_cast<int>(run), static_cast<int>(divisor), static_cast<int>(clocks_until_tick));
}

void WebSongLink::Coast() { AudioCoast(); }

void WebSongLink::Reported(std::uint32_t run, double frames_driven, double seen_at_ms) {
  // Written as a negated comparison so that NaN is refused along with negative counts; converting
  // either to an unsigned integer would be undefined.
  if (card_ == nullptr || !(frames_driven >= 0)) return;
  // The frame count loses any fraction, while the time is rounded to whole nanoseconds: 20.25 ms
  // becomes 20,250,000.
  card_->Reported(run, static_cast<std::uint64_t>(frames_driven),
                  platform::Nanoseconds(static_cast<std::int64_t>(std::llround(seen_at_ms * 1e6))));
}

void WebSongLink::Stalled() {
  if (card_ != nullptr) card_->Stalled();
}

void WebSongLink::FirstHeard() {
  // The callback may be unset, and calling an empty std::function is an error, hence the test.
  if (on_first_heard_) on_first_heard_();
}

}  // namespace kvt8::web

// --- The functions the page's audio graph calls ---

extern "C" {

// The frame count comes as a double, which holds whole numbers exactly up to 2^53, far beyond a
// 32-bit int.
EMSCRIPTEN_KEEPALIVE void kvt8_web_song_reported(int run, double frames_driven, double seen_at_ms) {
  if (auto* link = kvt8::web::WebSongLink::Current()) {
    link->Reported(static_cast<std::uint32_t>(run), frames_driven, seen_at_ms);
  }
}

// This name and kvt8_web_audio_heard are also defined in web_audio_output.cpp with C linkage, so
// one program can link either file but not both.
EMSCRIPTEN_KEEPALIVE void kvt8_web_audio_stalled() {
  if (auto* link = kvt8::web::WebSongLink::Current()) link->Stalled();
}

EMSCRIPTEN_KEEPALIVE void kvt8_web_audio_heard() {
  if (auto* link = kvt8::web::WebSongLink::Current()) link->FirstHeard();
}

}  // extern "C"
