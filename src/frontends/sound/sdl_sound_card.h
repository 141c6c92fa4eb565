// The sound card of the reader: the AdPlug music player on Nuked OPL3, heard
// through an SDL2 audio device. A card "answers" when an audio output can be
// opened. While a subsong plays, the audio stream's sample clock drives the PC's
// timer (so each tick sits on an exact sample, and the program sees it when that
// sample is heard, not when its buffer is filled); at any other time, and after the
// device has been lost, the wall clock does, and the reader carries on silent.
// While no subsong plays (the music switched off) the device is closed and SDL's
// audio subsystem let go, so that no audio thread wakes for buffers of silence or
// to look for devices; DetectCard opens them again before the next subsong.
//
// Threads: the MusicPlayer operations run on the program's thread as that
// interface says; the SDL audio callback and a small watchdog thread run beside it
// and share the player only under Pc::DisableInterrupts.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "music/adplug_music_player.h"
#include "music/opl_emulators.h"
#include "music/playout_clock.h"
#include "music/stream_tick_driver.h"
#include "platform/pc.h"

namespace kvt8::sound {

// Told around the calls into SDL that may block for as long as the system pleases
// (opening an output can wait for a sound server, or for the reader of a file that
// is a FIFO), so that the front end can still end the program at once on a signal
// meanwhile. Either may be empty.
struct BlockingCallHooks {
  void (*enter)() = nullptr;
  void (*leave)() = nullptr;
};

class SdlSoundCard final : public music::MusicPlayer, private music::FrameSource {
 public:
  static constexpr std::uint32_t kRateHz = 48'000;

  // Pre: `pc` outlives the card. Opens nothing yet: DetectCard does.
  explicit SdlSoundCard(platform::Pc& pc, BlockingCallHooks hooks = {});
  ~SdlSoundCard() override;
  SdlSoundCard(const SdlSoundCard&) = delete;
  SdlSoundCard& operator=(const SdlSoundCard&) = delete;

  // Opens the audio output if it is not open (again, after it was lost or
  // released).
  bool DetectCard() override;
  void InitPlayer(std::span<const std::uint8_t> first_module,
                  std::span<const std::uint8_t> second_module) override;
  void ResetPlayer() override;
  void StartSubsong(std::uint16_t subsong) override;
  void AdvancePlayer() override;
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                            std::uint8_t first_high_voice) override;
  // Lets the audio output and SDL's audio subsystem go until the next DetectCard.
  // Returns at once: closing a device waits for its audio thread to finish and
  // drain (tens of milliseconds), so that goes on a thread of its own, which
  // DetectCard and the destructor wait for.
  void ReleaseCard() override;

 private:
  static void AudioCallback(void* self, Uint8* stream, int bytes);
  void Render(std::int16_t* stereo, std::size_t frames) override;
  void CloseDevice();
  // Closes `device` (if not 0) and shuts the audio subsystem down on a thread of
  // its own: closing waits for the device to drain, and SDL's device-watching
  // thread can take a tenth of a second to stop, which the program need not wait
  // for. Every other SDL audio call waits for that thread first.
  void ReleaseAudio(SDL_AudioDeviceID device);
  void WaitForAudioRelease();
  // The watchdog runs while a device is open. Pre: the interrupt lock is not held.
  void StartWatchdog();
  void StopWatchdog();
  void Watch();
  // Hands the timer back to the wall clock. Pre: the interrupt lock is held.
  void StopDrivingTicks();
  // From the audio callback: takes the ticks back after a stall.
  void ResumeAfterStall();

  // Marks a stretch of DetectCard as a blocking call, for the hooks.
  class BlockingStretch;

  platform::Pc& pc_;
  BlockingCallHooks hooks_;
  music::EmulatedChip emulator_;
  music::AdplugMusicPlayer player_;
  music::StereoRenderer renderer_;
  music::StreamTickDriver ticks_;

  SDL_AudioDeviceID device_ = 0;
  // When each callback's frames are heard; set up before the device starts, then
  // the callback's alone.
  std::optional<music::PlayoutClock> playout_;
  bool audio_initialised_ = false;
  std::atomic<bool> lost_{false};
  // A subsong was started and not reset: the stream should be driving the ticks.
  std::atomic<bool> playing_{false};
  std::atomic<std::int64_t> last_callback_ns_{0};

  std::mutex watch_mutex_;
  std::condition_variable watch_wake_;
  bool watch_stop_ = false;
  std::thread watchdog_;
  std::thread audio_release_;
};

}  // namespace kvt8::sound
