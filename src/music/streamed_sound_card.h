// The reader's sound card: the AdPlug music player on Nuked OPL3, heard through an
// AudioOutput. A card "answers" when the output can be opened. While a subsong
// plays, the output's stream drives the PC's timer: each tick runs on its exact
// frame, and the program sees it when that frame is heard, not when its buffer is
// filled. At any other time, and while the output has stalled, the wall clock
// drives the timer and the reader carries on, silent if need be. While no subsong
// plays (the music switched off) the output is closed, so that nothing wakes for
// buffers of silence; DetectCard opens it again before the next subsong.
//
// Threads: the MusicPlayer operations run on the program's thread as that
// interface says; the AudioSource calls come as AudioOutput says and share the
// player only under Pc::DisableInterrupts. The card starts no thread of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "music/adplug_music_player.h"
#include "music/audio_output.h"
#include "music/opl_emulators.h"
#include "music/stream_tick_driver.h"
#include "platform/pc.h"

namespace kvt8::music {

class StreamedSoundCard final : public MusicPlayer, private AudioSource, private FrameSource {
 public:
  static constexpr std::uint32_t kRateHz = 48'000;

  // Pre: `pc` and `output` outlive the card. Opens nothing yet: DetectCard does.
  StreamedSoundCard(platform::Pc& pc, AudioOutput& output);
  ~StreamedSoundCard() override;
  StreamedSoundCard(const StreamedSoundCard&) = delete;
  StreamedSoundCard& operator=(const StreamedSoundCard&) = delete;

  // Opens the output if it is not open (again, after it stalled or was released).
  bool DetectCard() override;
  void InitPlayer(std::span<const std::uint8_t> first_module,
                  std::span<const std::uint8_t> second_module) override;
  void ResetPlayer() override;
  void StartSubsong(std::uint16_t subsong) override;
  void AdvancePlayer() override;
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                            std::uint8_t first_high_voice) override;
  // Closes the output until the next DetectCard.
  void ReleaseCard() override;

  // The stream's sample clock: how many frames have driven the timer.
  const StreamTickDriver& Stream() const { return ticks_; }

 private:
  platform::Nanoseconds Now() override { return pc_.GetHost().Now(); }
  void RenderAudio(std::int16_t* stereo, std::size_t frames,
                   std::optional<platform::Nanoseconds> first_frame_heard_at) override;
  void OutputStalled() override;
  void Render(std::int16_t* stereo, std::size_t frames) override;
  // Hands the timer back to the wall clock. Pre: the interrupt lock is held.
  void StopDrivingTicks();
  // From RenderAudio: the stream takes the ticks back after a stall.
  void ResumeAfterStall();

  platform::Pc& pc_;
  AudioOutput& output_;
  EmulatedChip emulator_;
  AdplugMusicPlayer player_;
  StereoRenderer renderer_;
  StreamTickDriver ticks_;

  bool open_ = false;  // the program's thread alone
  std::atomic<bool> stalled_{false};
  // A subsong was started and not reset: the stream should be driving the ticks.
  std::atomic<bool> playing_{false};
};

}  // namespace kvt8::music
