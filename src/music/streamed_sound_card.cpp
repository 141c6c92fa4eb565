#include "music/streamed_sound_card.h"

namespace kvt8::music {

StreamedSoundCard::StreamedSoundCard(platform::Pc& pc, AudioOutput& output)
    : pc_(pc),
      output_(output),
      emulator_(MakeOplEmulator(OplEmulator::kNuked, static_cast<int>(kRateHz))),
      player_(*emulator_.chip),
      renderer_(player_.Chip(), emulator_.channels),
      ticks_(pc, *this, kRateHz) {}

StreamedSoundCard::~StreamedSoundCard() {
  {
    auto cli = pc_.DisableInterrupts();
    StopDrivingTicks();
  }
  output_.Close();
}

bool StreamedSoundCard::DetectCard() {
  if (open_ && !stalled_.load()) return true;
  output_.Close();
  open_ = false;
  if (!output_.Open(kRateHz, *this)) return false;
  open_ = true;
  stalled_.store(false);
  output_.Start();  // silence until a subsong starts
  return true;
}

void StreamedSoundCard::ReleaseCard() {
  // The player was reset: until the output is closed it plays silence.
  output_.Close();
  open_ = false;
}

void StreamedSoundCard::InitPlayer(std::span<const std::uint8_t> first_module,
                                   std::span<const std::uint8_t> second_module) {
  playing_.store(false);
  StopDrivingTicks();
  player_.InitPlayer(first_module, second_module);
}

void StreamedSoundCard::ResetPlayer() {
  playing_.store(false);
  StopDrivingTicks();
  player_.ResetPlayer();
}

void StreamedSoundCard::StartSubsong(std::uint16_t subsong) {
  player_.StartSubsong(subsong);
  playing_.store(true);
  if (!open_ || stalled_.load()) return;  // the wall clock goes on ticking
  pc_.SetExternalTickSource(true);
  ticks_.SetDriving(true);
}

void StreamedSoundCard::AdvancePlayer() { player_.AdvancePlayer(); }

void StreamedSoundCard::SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                             std::uint8_t first_high_voice) {
  player_.SetPlayerAttenuation(low, high, first_high_voice);
}

void StreamedSoundCard::StopDrivingTicks() {
  if (!ticks_.Driving()) return;
  ticks_.SetDriving(false);
  pc_.SetExternalTickSource(false);
}

void StreamedSoundCard::Render(std::int16_t* stereo, std::size_t frames) {
  renderer_.Render(stereo, frames);
}

void StreamedSoundCard::RenderAudio(std::int16_t* stereo, std::size_t frames,
                                    std::optional<platform::Nanoseconds> first_frame_heard_at) {
  // The output asks again after a stall that took the ticks away: the stream
  // takes them over again.
  if (stalled_.load() && playing_.load()) ResumeAfterStall();
  // The player runs on its exact frames now; the program sees each tick, and a
  // waiter wakes, when that frame is heard (the Pc holds the tick until then).
  ticks_.Fill(stereo, frames, first_frame_heard_at);
}

void StreamedSoundCard::ResumeAfterStall() {
  auto cli = pc_.DisableInterrupts();
  if (!stalled_.load() || !playing_.load() || ticks_.Driving()) return;
  stalled_.store(false);
  pc_.SetExternalTickSource(true);
  ticks_.SetDriving(true);
}

void StreamedSoundCard::OutputStalled() {
  {
    auto cli = pc_.DisableInterrupts();
    if (!ticks_.Driving()) return;
    // The player goes on, on the wall clock, and nobody hears it.
    stalled_.store(true);
    StopDrivingTicks();
  }
  pc_.GetHost().Wake();
}

}  // namespace kvt8::music
