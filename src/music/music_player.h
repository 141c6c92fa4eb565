// The FM music player as the program uses it: six operations on a D00 module
// player driving an OPL2 chip. The implementations decide what "a card answers"
// means (for example: a sound output can be opened).
//
// Threads: AdvancePlayer runs from the timer tick; every other operation runs on
// the program's thread. DetectCard and ReleaseCard run with interrupts enabled and
// must never be called under Pc::DisableInterrupts (they may open or close an audio
// device, which waits for an audio callback that may be waiting for that lock); the
// others run with interrupts disabled, so no tick runs inside one.
#pragma once

#include <cstdint>
#include <span>

namespace kvt8::music {

class MusicPlayer {
 public:
  virtual ~MusicPlayer() = default;

  // True when a sound card answers. Changes nothing in the player's state.
  virtual bool DetectCard() = 0;
  // Remembers both modules and the first one's subsong count, then ResetPlayer.
  virtual void InitPlayer(std::span<const std::uint8_t> first_module,
                          std::span<const std::uint8_t> second_module) = 0;
  // Every voice keyed off, at its lowest level and idle; attenuation back to 0.
  virtual void ResetPlayer() = 0;
  // Every voice with a track in the subsong starts it from the beginning.
  virtual void StartSubsong(std::uint16_t subsong) = 0;
  // One tick for every playing voice; idle voices are skipped.
  virtual void AdvancePlayer() = 0;
  // `low` for the voices below `first_high_voice`, `high` for it and those above;
  // each reduced to its low 6 bits, heard from the next AdvancePlayer on.
  virtual void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                    std::uint8_t first_high_voice) = 0;
  // Whether the card DetectCard found still answers. A card may answer while its
  // device is still being opened, and stop answering when the device fails or does
  // not open in time; the program then goes on as if no card had answered. Asked
  // from the timer tick, with interrupts disabled; never blocks.
  virtual bool StillAnswers() { return true; }
  // Nothing will play until the next DetectCard: the player has been reset, or no
  // subsong could be started, and DetectCard comes before any StartSubsong again.
  // A card may let its output go meanwhile, so that a reader with the music off
  // costs nothing. May block as DetectCard may. Does nothing unless overridden.
  virtual void ReleaseCard() {}
};

// The player of a machine with no sound card: DetectCard says so and every other
// operation has nothing to drive.
class NoSoundCard final : public MusicPlayer {
 public:
  bool DetectCard() override { return false; }
  void InitPlayer(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {}
  void ResetPlayer() override {}
  void StartSubsong(std::uint16_t) override {}
  void AdvancePlayer() override {}
  void SetPlayerAttenuation(std::uint8_t, std::uint8_t, std::uint8_t) override {}
};

}  // namespace kvt8::music
