// The reader's sound card: the AdPlug music player on Nuked OPL3, heard through an
// AudioOutput. A card "answers" when the output can be opened, or is being opened
// in the background; it stops answering if that output fails, or has not opened
// within kOpenPatience. While a subsong plays and the output asks for frames, the
// output's stream drives the PC's timer: each tick runs on its exact frame, and
// the program sees it when that frame is heard, not when its buffer is filled. At
// any other time (before the stream's first buffer, while the output has stalled,
// with the music off) the wall clock drives the timer and the reader carries on,
// silent if need be. The hand-overs keep the timer's pace: the stream takes over
// where the wall clock stands when its first frame is heard, and the wall clock
// goes on from where the stream's last frame is heard. While no subsong plays
// (the music switched off) the output is closed, so that nothing wakes for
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
  // False once an output that was still opening has failed or has not opened
  // within kOpenPatience (on the host clock), until the next DetectCard.
  bool StillAnswers() override;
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
  // StillAnswers, from the program's thread.
  bool StillAnswersNow();
  // From RenderAudio: the output has answered, and while a subsong plays the
  // stream takes the ticks over, its first frame heard at `first_frame_heard_at`.
  void TakeTicks(std::optional<platform::Nanoseconds> first_frame_heard_at);

  platform::Pc& pc_;
  AudioOutput& output_;
  EmulatedChip emulator_;
  AdplugMusicPlayer player_;
  StereoRenderer renderer_;
  StreamTickDriver ticks_;

  bool open_ = false;  // the program's thread alone
  // Set by DetectCard, under the interrupt lock, until the output has answered.
  bool awaiting_answer_ = false;
  platform::Nanoseconds asked_at_{0};  // when DetectCard opened the output
  bool gave_up_ = false;               // it did not answer in time (interrupt lock)
  std::atomic<bool> stalled_{false};
  // A subsong was started and not reset: the stream should be driving the ticks.
  std::atomic<bool> playing_{false};
};

}  // namespace kvt8::music
