/*
 * Plays one AudioSource through the page's Web Audio graph, which pulls the sound rather than
 * being sent it. Open must succeed before Start has any effect, and Fill renders from the source
 * only between Start and Close, giving silence otherwise. The exported functions reach the output
 * through a file-wide pointer and do nothing, or return null, when there is none.
 */
#include "frontends/web/web_audio_output.h"

#include <emscripten.h>

#include <cmath>

namespace kvt8::web {
namespace {

WebAudioOutput* current_output = nullptr;

EM_JS(int, AudioOpen, (int frames_per_second),
      { return Module.kvt8Audio.open(frames_per_second) ? 1 : 0; });
EM_JS(int, AudioRate, (), { return Module.kvt8Audio.rate(); });
EM_JS(void, AudioStart, (), { Module.kvt8Audio.start(); });
EM_JS(void, AudioClose, (), { Module.kvt8Audio.close(); });

}  // namespace

WebAudioOutput::WebAudioOutput() { current_output = this; }

WebAudioOutput::~WebAudioOutput() {
  // Closing comes first, so the page's audio has been told to stop before the pointer its
  // callbacks use is cleared.
  Close();
  current_output = nullptr;
}

WebAudioOutput* WebAudioOutput::Current() { return current_output; }

bool WebAudioOutput::Open(std::uint32_t frames_per_second, music::AudioSource& source) {
  if (AudioOpen(static_cast<int>(frames_per_second)) == 0) return false;
  // A browser that cannot run the context at the stream's rate would play it at
  // another pitch and pace: no card then.
  if (static_cast<std::uint32_t>(AudioRate()) != frames_per_second) {
    // Calls the page directly because source_ is not set yet, so Close() would return early and
    // leave the page's audio open.
    AudioClose();
    return false;
  }
  source_ = &source;
  return true;
}

void WebAudioOutput::Start() {
  if (source_ == nullptr || started_) return;
  started_ = true;
  AudioStart();
}

void WebAudioOutput::Close() {
  if (source_ == nullptr) return;
  AudioClose();
  source_ = nullptr;
  started_ = false;
}

const std::int16_t* WebAudioOutput::Fill(std::size_t frames, double due_at_ms) {
  // Two samples per frame, left and right interleaved: 512 frames need 1,024 samples. Resizing may
  // move the storage, which ends the life of the pointer returned before.
  buffer_.resize(frames * 2);
  if (source_ == nullptr || !started_) {
    std::fill(buffer_.begin(), buffer_.end(), 0);
    return buffer_.data();
  }
  // Milliseconds become whole nanoseconds: 12.5 ms is passed as 12,500,000.
  source_->RenderAudio(
      buffer_.data(), frames,
      platform::Nanoseconds(static_cast<std::int64_t>(std::llround(due_at_ms * 1e6))));
  return buffer_.data();
}

void WebAudioOutput::Stalled() {
  if (source_ != nullptr && started_) source_->OutputStalled();
}

void WebAudioOutput::FirstHeard() {
  if (on_first_heard_) on_first_heard_();
}

}  // namespace kvt8::web

// --- The functions the page's audio graph calls ---

extern "C" {

// Null when there is nothing to play: the page plays silence.
EMSCRIPTEN_KEEPALIVE const std::int16_t* kvt8_web_fill_audio(int frames, double due_at_ms) {
  kvt8::web::WebAudioOutput* output = kvt8::web::WebAudioOutput::Current();
  // Rejecting negative counts here matters, since the cast to size_t would turn -1 into a huge
  // buffer size.
  if (output == nullptr || frames <= 0) return nullptr;
  return output->Fill(static_cast<std::size_t>(frames), due_at_ms);
}

EMSCRIPTEN_KEEPALIVE void kvt8_web_audio_stalled() {
  if (auto* output = kvt8::web::WebAudioOutput::Current()) output->Stalled();
}

EMSCRIPTEN_KEEPALIVE void kvt8_web_audio_heard() {
  if (auto* output = kvt8::web::WebAudioOutput::Current()) output->FirstHeard();
}

}  // extern "C"
