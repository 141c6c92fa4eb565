/*
 * Paces a sound stream by the host's clock alone. Start fixes the time origin and zeroes the
 * buffer count; PlayDue then renders each buffer whose time has come into one reused scratch
 * buffer.
 */
#include "frontends/kit/silent_audio_output.h"

namespace kvt8::kit {

bool SilentAudioOutput::Open(std::uint32_t frames_per_second, music::AudioSource& source) {
  source_ = &source;
  frames_per_second_ = frames_per_second;
  return true;
}

void SilentAudioOutput::Start() {
  started_ = true;
  started_at_ = clock_.Now();
  buffers_played_ = 0;
}

void SilentAudioOutput::Close() {
  source_ = nullptr;
  started_ = false;
}

std::optional<platform::Nanoseconds> SilentAudioOutput::NextBufferDue() const {
  if (!started_) return std::nullopt;
  return BufferDue(buffers_played_);
}

void SilentAudioOutput::PlayDue(platform::Nanoseconds now) {
  // After a late wait this catches up buffer by buffer. started_ is read again each round, so a
  // Close during RenderAudio ends the loop before source_ is used.
  while (started_ && now >= BufferDue(buffers_played_)) {
    const platform::Nanoseconds heard_at = BufferDue(buffers_played_ + 1);
    ++buffers_played_;
    source_->RenderAudio(buffer_.data(), kBufferFrames, heard_at);
  }
}

platform::Nanoseconds SilentAudioOutput::BufferDue(std::uint64_t n) const {
  // In whole frames from Start, so the pace never drifts from the stream's rate.
  const std::uint64_t frames = n * kBufferFrames;
  // Whole seconds and the remainder are scaled apart to keep the products small: at 44,100 frames
  // a second, n = 44 gives 45,056 frames, 1 s plus 956 frames, or 1,021,678,004 ns.
  return started_at_ + platform::Nanoseconds(static_cast<std::int64_t>(
                           frames / frames_per_second_ * 1'000'000'000 +
                           frames % frames_per_second_ * 1'000'000'000 / frames_per_second_));
}

}  // namespace kvt8::kit
