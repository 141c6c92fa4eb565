// The sound card as the page's program sees it: a browser lets a page make sound
// only after the user's first key press or click, so until then the song is held
// at its beginning. The card answers, the timer runs at the song's rate all along
// (so the exit pause lasts as long as with sound), every operation reaches the
// card, but the player's ticks do not until Release: the song then starts from
// its beginning when it can first be heard, not somewhere in its middle. While
// held, the timer's vector need not run on time (Pc::SetTickVectorPunctual): the
// program in the menu sleeps until a key instead of waking for every tick.
//
// Threads: as MusicPlayer says; Release runs where the output's calls run.
#pragma once

#include "music/music_player.h"
#include "platform/pc.h"

namespace kvt8::web {

class HeldSong final : public music::MusicPlayer {
 public:
  // Pre: `card` and `pc` outlive this.
  HeldSong(music::MusicPlayer& card, platform::Pc& pc) : card_(card), pc_(pc) {
    pc_.SetTickVectorPunctual(false);
  }
  ~HeldSong() {
    if (held_) pc_.SetTickVectorPunctual(true);
  }
  HeldSong(const HeldSong&) = delete;
  HeldSong& operator=(const HeldSong&) = delete;

  // From now on the player's ticks reach the card, on time. The ticks that fell
  // due while held still go nowhere.
  void Release() {
    if (!held_) return;
    pc_.SetTickVectorPunctual(true);
    held_ = false;
  }
  bool Held() const { return held_; }

  bool DetectCard() override { return card_.DetectCard(); }
  void InitPlayer(std::span<const std::uint8_t> first_module,
                  std::span<const std::uint8_t> second_module) override {
    card_.InitPlayer(first_module, second_module);
  }
  void ResetPlayer() override { card_.ResetPlayer(); }
  void StartSubsong(std::uint16_t subsong) override { card_.StartSubsong(subsong); }
  void AdvancePlayer() override {
    if (!held_) card_.AdvancePlayer();
  }
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                            std::uint8_t first_high_voice) override {
    card_.SetPlayerAttenuation(low, high, first_high_voice);
  }
  void ReleaseCard() override { card_.ReleaseCard(); }

 private:
  music::MusicPlayer& card_;
  platform::Pc& pc_;
  bool held_ = true;
};

}  // namespace kvt8::web
