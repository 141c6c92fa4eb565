#include "frontends/web/model/song_card.h"

#include <algorithm>

namespace kvt8::web {

SongCard::SongCard(platform::Pc& pc, SongLink& link) : pc_(pc), link_(link) {}

SongCard::~SongCard() {
  {
    auto cli = pc_.DisableInterrupts();
    StopDrivingTicks();
  }
  if (open_) link_.Close();
}

bool SongCard::DetectCard() {
  if (open_) return true;
  if (!link_.Open(kRateHz)) return false;
  open_ = true;
  waiting_ = true;  // until the stream says it runs
  return true;
}

void SongCard::ReleaseCard() {
  // The player was reset: nothing is driven any more.
  if (!open_) return;
  link_.Close();
  open_ = false;
  waiting_ = true;
}

void SongCard::InitPlayer(std::span<const std::uint8_t> first_module,
                          std::span<const std::uint8_t> second_module) {
  playing_ = false;
  StopDrivingTicks();
  link_.InitPlayer(first_module, second_module);
}

void SongCard::ResetPlayer() {
  playing_ = false;
  StopDrivingTicks();
  link_.ResetPlayer();
}

void SongCard::StartSubsong(std::uint16_t subsong) {
  link_.StartSubsong(subsong);
  playing_ = true;
  if (open_ && !waiting_) StartDriving();
}

void SongCard::AdvancePlayer() {
  if (!driving_) link_.AdvancePlayer(1);
}

void SongCard::SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                    std::uint8_t first_high_voice) {
  link_.SetPlayerAttenuation(low, high, first_high_voice);
}

void SongCard::StartDriving() {
  auto cli = pc_.DisableInterrupts();
  if (driving_) return;
  // What the wall clock ran up to now is counted; the phase it leaves is the stream's.
  pc_.SetExternalTickSource(true);
  ++run_;
  clock_ = music::SampleClock(kRateHz);
  link_.Drive(run_, pc_.TimerDivisor(), pc_.ClocksUntilNextTick());
  driving_ = true;
}

void SongCard::StopDrivingTicks() {
  auto cli = pc_.DisableInterrupts();
  if (!driving_) return;
  driving_ = false;
  link_.Coast();
  // The ticks run ahead of the stream and not yet seen are counted now.
  pc_.SetExternalTickSource(false);
}

void SongCard::Reported(std::uint32_t run, std::uint64_t frames_driven,
                        platform::Nanoseconds seen_at) {
  if (!open_) return;
  if (waiting_) {
    waiting_ = false;
    if (playing_) StartDriving();
    return;
  }
  auto cli = pc_.DisableInterrupts();
  if (!driving_ || run != run_) return;
  RunThrough(frames_driven + kLeadFrames, frames_driven, seen_at);
}

void SongCard::Stalled() {
  if (!open_) return;
  waiting_ = true;
  if (!driving_) return;
  StopDrivingTicks();
  // A program waiting for a tick sleeps on the wall clock's deadline from now.
  pc_.GetHost().Wake();
}

void SongCard::RunThrough(std::uint64_t through, std::uint64_t frames_driven,
                          platform::Nanoseconds seen_at) {
  const std::uint64_t rate = clock_.Rate();
  while (clock_.FramesPlayed() < through) {
    // Up to the frame at which the next period ends: the stream's own chunks.
    const std::uint64_t until_tick = clock_.FramesUntil(pc_.ClocksUntilNextTick());
    const std::uint64_t chunk = std::min(through - clock_.FramesPlayed(), until_tick);
    const std::uint64_t clocks = clock_.Advance(chunk);
    // The tick is heard from the frame after the chunk, this many frames from the
    // last one reported (fewer than none when a report came past the lead).
    const auto ahead =
        static_cast<std::int64_t>(clock_.FramesPlayed()) - static_cast<std::int64_t>(frames_driven);
    const platform::Nanoseconds visible_at =
        seen_at + platform::Nanoseconds(ahead * 1'000'000'000 / static_cast<std::int64_t>(rate));
    pc_.RunTimerClocks(clocks, visible_at);
  }
}

}  // namespace kvt8::web
