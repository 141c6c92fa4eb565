#include "music/background_music.h"

namespace kvt8::music {
namespace {
constexpr std::size_t kSongRateOffset = 0x08;
}

BackgroundMusic::BackgroundMusic(platform::Pc& pc, MusicPlayer& player,
                                 std::span<const std::uint8_t> song_module)
    : pc_(pc), player_(player), song_(song_module) {}

BackgroundMusic::~BackgroundMusic() {
  auto cli = pc_.DisableInterrupts();
  if (pc_.TickVector() != this) return;
  player_.ResetPlayer();
  pc_.LoadTimerCount(0);
  pc_.SetTickVector(saved_tick_vector_);
}

void BackgroundMusic::SaveTickVector() { saved_tick_vector_ = pc_.TickVector(); }

std::uint16_t BackgroundMusic::DivisorForRate(std::uint8_t song_rate) {
  // Below 19 ticks a second the quotient no longer fits the timer's 16-bit count.
  if (song_rate < 19) return 0;
  return static_cast<std::uint16_t>(platform::TimerChip::kInputClockHz / song_rate);
}

void BackgroundMusic::StartMusic() {
  if (!player_.DetectCard()) return;
  const std::uint16_t divisor =
      song_.size() > kSongRateOffset ? DivisorForRate(song_[kSongRateOffset]) : 0;
  // A rate the timer cannot be set to starts nothing, as if no card answered.
  if (divisor == 0) {
    player_.ReleaseCard();
    return;
  }
  {
    auto cli = pc_.DisableInterrupts();
    player_.InitPlayer(song_, song_);
  }
  attenuation_ = 0;
  SetTimerRate(divisor);
  auto cli = pc_.DisableInterrupts();
  player_.StartSubsong(0);
}

void BackgroundMusic::StopMusic() {
  {
    auto cli = pc_.DisableInterrupts();
    player_.ResetPlayer();
  }
  RestoreTimer();
}

void BackgroundMusic::ToggleMusic() {
  music_on_ = !music_on_;
  if (music_on_) {
    StartMusic();
  } else {
    StopMusic();
    // Switched off, the card may let its output go until M starts it again. Not in
    // the exit's stop: the program ends right after, and nothing there should wait
    // on the card. Outside the lock, as closing an output waits for a callback that
    // may want it.
    player_.ReleaseCard();
  }
}

void BackgroundMusic::MusicQuieter() {
  if (attenuation_ == kQuietest) return;
  ++attenuation_;
  SendAttenuation();
}

void BackgroundMusic::MusicLouder() {
  if (attenuation_ == 0) return;
  --attenuation_;
  SendAttenuation();
}

void BackgroundMusic::SendAttenuation() {
  auto cli = pc_.DisableInterrupts();
  player_.SetPlayerAttenuation(0, attenuation_, 0);
}

void BackgroundMusic::SetTimerRate(std::uint16_t divisor) {
  // Rate and vector change together: no tick can see one without the other.
  auto cli = pc_.DisableInterrupts();
  pc_.LoadTimerCount(divisor);
  pc_.SetTickVector(this);
}

void BackgroundMusic::RestoreTimer() {
  auto cli = pc_.DisableInterrupts();
  pc_.LoadTimerCount(0);
  pc_.SetTickVector(saved_tick_vector_);
}

void BackgroundMusic::OnTimerTick() {
  if (player_.StillAnswers()) {
    player_.AdvancePlayer();
    return;
  }
  // The card has turned out not to be there after all: from here on the program
  // runs as without one, the player silent and the timer back at its standard rate
  // with the start-up vector (as StopMusic leaves them). MusicOn stays; the next
  // StartMusic asks for a card again.
  player_.ResetPlayer();
  RestoreTimer();
}

}  // namespace kvt8::music
