// The program's side of the background song: starting and stopping it, the M key
// toggle, the quieter and louder keys, and driving the player from the timer tick
// at the song's own rate.
#pragma once

#include <cstdint>
#include <span>

#include "music/music_player.h"
#include "platform/pc.h"

namespace kvt8::music {

class BackgroundMusic final : private platform::TickHandler {
 public:
  static constexpr std::uint8_t kQuietest = 63;

  // Pre: `pc`, `player` and `song_module` outlive this object.
  BackgroundMusic(platform::Pc& pc, MusicPlayer& player, std::span<const std::uint8_t> song_module);
  // If the program ends some other way than its exit sequence (a signal, an error)
  // while the song plays, the tick must not be left pointing at a gone object.
  ~BackgroundMusic();
  BackgroundMusic(const BackgroundMusic&) = delete;
  BackgroundMusic& operator=(const BackgroundMusic&) = delete;

  // Records the tick vector in place now; the program does this once at start-up,
  // before the first StartMusic, and every stop puts that vector back.
  void SaveTickVector();

  // Never under Pc::DisableInterrupts: starting asks the player's card to answer
  // (DetectCard), and switching off lets it release its output (ReleaseCard).
  void StartMusic();
  void StopMusic();
  void ToggleMusic();
  void MusicQuieter();
  void MusicLouder();

  bool MusicOn() const { return music_on_; }
  void SetMusicOn(bool on) { music_on_ = on; }
  std::uint8_t Attenuation() const { return attenuation_; }

  // 1,193,180 / the song's rate; 0 when the rate cannot drive the timer (below 19).
  static std::uint16_t DivisorForRate(std::uint8_t song_rate);

 private:
  // The music tick: advances the player, or, once the card no longer answers,
  // stops the music as if none had answered.
  void OnTimerTick() override;
  void SetTimerRate(std::uint16_t divisor);
  void RestoreTimer();
  void SendAttenuation();

  platform::Pc& pc_;
  MusicPlayer& player_;
  std::span<const std::uint8_t> song_;
  bool music_on_ = false;
  std::uint8_t attenuation_ = 0;
  platform::TickHandler* saved_tick_vector_ = nullptr;
};

}  // namespace kvt8::music
