// The song as the page renders it (the page's song module, song/):
// AdPlug's D00 player on Nuked OPL3 through the attenuation, the same parts and the
// same setup as the native reader's sound card (music::StreamedSoundCard). The
// page's program keeps the PC's timer and sends the player's operations here in the
// order it makes them (song_card.h). While the stream drives the timer, the player
// is advanced here, on the exact frame at which each timer period ends, as
// music::StreamTickDriver does on the native outputs: the program is told how many
// frames were played and counts the same ticks on the same frames. While it does
// not, the stream plays silence and the player advances only when told to.
//
// Threads: one at a time, wherever the page renders (web_audio.pre.js). Render
// never allocates; InitPlayer does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "music/adplug_music_player.h"
#include "music/sample_clock.h"
#include "platform/timer_chip.h"

namespace kvt8::web {

class SongStream {
 public:
  // Pre: frames_per_second > 0.
  explicit SongStream(std::uint32_t frames_per_second);
  ~SongStream();
  SongStream(const SongStream&) = delete;
  SongStream& operator=(const SongStream&) = delete;

  // --- The player's operations (music::MusicPlayer's), as the program made them ---
  void InitPlayer(std::span<const std::uint8_t> first_module,
                  std::span<const std::uint8_t> second_module);
  void ResetPlayer();
  void StartSubsong(std::uint16_t subsong);
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high, std::uint8_t first_high_voice);
  // `ticks` of the program's timer ran while the stream did not drive it.
  void AdvancePlayer(std::uint32_t ticks);

  // --- The timer ---
  // From the next frame on, the stream drives the timer: periods of `divisor`
  // input clocks, the first of them ending `clocks_until_tick` clocks from now (the
  // program's timer's phase when it handed the ticks over). The frames and ticks
  // driven are counted from 0 again.
  void Drive(std::uint32_t divisor, std::uint32_t clocks_until_tick);
  // The program's timer runs on its own again: silence from the next frame.
  void Coast();
  bool Driving() const { return driving_; }

  // Fills `frames` frames of interleaved 16-bit stereo: the chip, with the player
  // advanced on each tick's frame, while driving; silence otherwise.
  void Render(std::int16_t* stereo, std::size_t frames);

  // Since the last Drive: the frames played and the ticks run, and how many frames
  // had been played when the latest tick ran (0 before the first).
  std::uint64_t FramesDriven() const { return clock_.FramesPlayed(); }
  std::uint64_t TicksDriven() const { return ticks_; }
  std::uint64_t LastTickFrame() const { return last_tick_frame_; }

 private:
  std::uint32_t rate_;
  std::unique_ptr<Copl> chip_;
  music::AdplugMusicPlayer player_;
  platform::TimerChip timer_;
  music::SampleClock clock_;
  bool driving_ = false;
  std::uint64_t ticks_ = 0;
  std::uint64_t last_tick_frame_ = 0;
};

}  // namespace kvt8::web
