/*
 * Joins the program's thread to a device's threads around one audio source. A single mutex guards
 * the source pointer, the started flag and the waker, and is held through each source call, so End
 * blocks until a running Fill or Stalled is over and later ones find a null source.
 */
#include "frontends/sound/audio_session.h"

#include <cstring>

namespace kvt8::sound {

AudioSession::AudioSession(music::AudioSource& source, std::uint32_t frames_per_second,
                           Clock::time_point give_up_at)
    : source_(&source),
      frames_per_second_(frames_per_second),
      give_up_at_(give_up_at),
      playout_(frames_per_second, platform::Nanoseconds(0)) {}

void AudioSession::Start() {
  const std::lock_guard<std::mutex> lock(mutex_);
  started_ = true;
}

void AudioSession::End() {
  {
    // Waits for a source call under way (it may be waiting for the PC's interrupt
    // lock, which the caller does not hold).
    const std::lock_guard<std::mutex> lock(mutex_);
    source_ = nullptr;
    ended_.store(true);
    // Called under the lock, so once SetWaker(nullptr, nullptr) has returned no wake can still be
    // using the old context.
    if (wake_ != nullptr) wake_(wake_context_);
  }
  ended_cv_.notify_all();
}

bool AudioSession::WaitForEnd(Clock::duration timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The flag is set under this mutex, so an End just before the wait is not missed.
  return ended_cv_.wait_for(lock, timeout, [this] { return ended_.load(); });
}

void AudioSession::SetWaker(void (*wake)(void*), void* context) {
  const std::lock_guard<std::mutex> lock(mutex_);
  wake_ = wake;
  wake_context_ = context;
}

void AudioSession::Fill(std::int16_t* stereo, std::size_t frames, platform::Nanoseconds heard_in) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (source_ == nullptr || !started_) {
    std::memset(stereo, 0, frames * 2 * sizeof *stereo);
    return;
  }
  // The delay becomes a time on the source's clock: Now() at 5,000 ms and heard_in of 40 ms pass
  // 5,040 ms to the playout clock.
  const platform::Nanoseconds heard_at = playout_.Buffer(source_->Now() + heard_in, frames);
  source_->RenderAudio(stereo, frames, heard_at);
}

void AudioSession::Stalled() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (source_ != nullptr && started_) source_->OutputStalled();
}

}  // namespace kvt8::sound
