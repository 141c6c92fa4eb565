// The reader's audio output on an SDL2 audio device. SDL gives no latency figure,
// so when each buffer's frames are heard is estimated from the moments its
// callbacks run (PlayoutClock). A watchdog thread, beside the device's own audio
// thread, tells the card when the callbacks stop coming (a stopped process, a lost
// sound server). Closed, the output lets the device and SDL's audio subsystem go,
// so that no audio thread wakes for buffers of silence or to look for devices.
//
// Threads: as AudioOutput says. The card's AudioSource calls come from SDL's audio
// thread (RenderAudio) and from the watchdog (OutputStalled).
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "music/audio_output.h"
#include "music/playout_clock.h"

namespace kvt8::sound {

// Told around the calls into SDL that may block for as long as the system pleases
// (opening an output can wait for a sound server, or for the reader of a file that
// is a FIFO), so that the front end can still end the program at once on a signal
// meanwhile. Either may be empty.
struct BlockingCallHooks {
  void (*enter)() = nullptr;
  void (*leave)() = nullptr;
};

class SdlAudioOutput final : public music::AudioOutput {
 public:
  explicit SdlAudioOutput(BlockingCallHooks hooks = {}) : hooks_(hooks) {}
  // Waits for the device to be let go.
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool Open(std::uint32_t frames_per_second, music::AudioSource& source) override;
  void Start() override;
  // Returns at once: closing a device waits for its audio thread to finish and
  // drain (tens of milliseconds), so that goes on a thread of its own, which Open
  // and the destructor wait for.
  void Close() override;

 private:
  static void AudioCallback(void* self, Uint8* stream, int bytes);
  // Closes `device` (if not 0) and shuts the audio subsystem down on a thread of
  // its own: closing waits for the device to drain, and SDL's device-watching
  // thread can take a tenth of a second to stop, which the program need not wait
  // for. Every other SDL audio call waits for that thread first.
  void ReleaseAudio(SDL_AudioDeviceID device);
  void WaitForAudioRelease();
  // The watchdog runs while the device plays.
  void StartWatchdog();
  void StopWatchdog();
  void Watch();

  // Marks a stretch of Open as a blocking call, for the hooks.
  class BlockingStretch;

  BlockingCallHooks hooks_;
  SDL_AudioDeviceID device_ = 0;
  bool audio_initialised_ = false;
  std::uint32_t rate_hz_ = 0;
  // Set while open; the callback reads it under SDL's device lock, so Close can
  // take it away between two callbacks.
  music::AudioSource* source_ = nullptr;
  // When each callback's frames are heard; set up before the device starts, then
  // the callback's alone.
  std::optional<music::PlayoutClock> playout_;
  std::atomic<std::int64_t> last_callback_ns_{0};

  std::mutex watch_mutex_;
  std::condition_variable watch_wake_;
  bool watch_stop_ = false;
  std::thread watchdog_;
  std::thread audio_release_;
};

}  // namespace kvt8::sound
