// The audio output of a front end without sound: a device that takes the sound
// card's stream at the stream's own pace and lets nobody hear it. The song then
// drives the timer as it does with sound (its 70 ticks a second, the exit pause
// of about 0.93 s), so the reader behaves as one with a sound card whose speaker
// is off. A front end that wants no song at all gives RunReader a
// music::NoSoundCard instead, and the reader runs as on a PC without a card.
//
// It has no thread: the host's waits drive it, on the host's clock. A host with
// this output ends every wait by NextBufferDue() at the latest and then calls
// PlayDue(Now()); one that does not stops the timer for as long as a song plays.
// The device asks for a buffer of kBufferFrames every kBufferFrames frames from
// Start on, each heard one buffer after it was asked for, as a device with one
// buffer ahead of the speaker.
//
// Threads: the program's thread alone; the card's AudioSource calls come from
// PlayDue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "music/audio_output.h"
#include "platform/host.h"

namespace kvt8::kit {

class SilentAudioOutput final : public music::AudioOutput {
 public:
  static constexpr std::size_t kBufferFrames = 1024;

  // Pre: `clock` (the front end's host) outlives the output.
  explicit SilentAudioOutput(platform::Host& clock) : clock_(clock) {}

  // Always answers.
  bool Open(std::uint32_t frames_per_second, music::AudioSource& source) override;
  // The first buffer is asked for at once.
  void Start() override;
  void Close() override;

  // When the device next asks for a buffer, on the host's clock; nullopt while it
  // does not play.
  std::optional<platform::Nanoseconds> NextBufferDue() const;
  // Every buffer the device has asked for by `now`, filled and thrown away.
  void PlayDue(platform::Nanoseconds now);

 private:
  // When buffer `n` since Start is asked for.
  platform::Nanoseconds BufferDue(std::uint64_t n) const;

  platform::Host& clock_;
  music::AudioSource* source_ = nullptr;  // while open
  std::uint32_t frames_per_second_ = 1;
  bool started_ = false;
  platform::Nanoseconds started_at_{0};
  std::uint64_t buffers_played_ = 0;
  std::vector<std::int16_t> buffer_ = std::vector<std::int16_t>(2 * kBufferFrames);
};

}  // namespace kvt8::kit
