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
  if (open_ && !stalled_.load() && StillAnswersNow()) return true;
  output_.Close();
  open_ = false;
  if (!output_.Open(kRateHz, *this)) return false;
  open_ = true;
  stalled_.store(false);
  {
    auto cli = pc_.DisableInterrupts();
    awaiting_answer_ = true;
    gave_up_ = false;
    asked_at_ = pc_.GetHost().Now();
  }
  output_.Start();  // silence until a subsong starts
  return true;
}

bool StreamedSoundCard::StillAnswersNow() {
  auto cli = pc_.DisableInterrupts();
  return StillAnswers();
}

bool StreamedSoundCard::StillAnswers() {
  if (!awaiting_answer_) return !gave_up_;
  switch (output_.State()) {
    case AudioOutput::DeviceState::kOpen:
      awaiting_answer_ = false;
      return true;
    case AudioOutput::DeviceState::kOpening:
      if (pc_.GetHost().Now() - asked_at_ < kOpenPatience) return true;
      break;
    case AudioOutput::DeviceState::kFailed:
      break;
  }
  awaiting_answer_ = false;
  gave_up_ = true;
  return false;
}

void StreamedSoundCard::ReleaseCard() {
  // The player was reset: until the output is closed it plays silence.
  output_.Close();
  open_ = false;
  auto cli = pc_.DisableInterrupts();
  awaiting_answer_ = false;
  gave_up_ = false;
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
  // The wall clock goes on ticking until the output's next buffer takes over.
  playing_.store(true);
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
  stalled_.store(false);
  TakeTicks(first_frame_heard_at);
  // The player runs on its exact frames now; the program sees each tick, and a
  // waiter wakes, when that frame is heard (the Pc holds the tick until then).
  ticks_.Fill(stereo, frames, first_frame_heard_at);
}

void StreamedSoundCard::TakeTicks(std::optional<platform::Nanoseconds> first_frame_heard_at) {
  auto cli = pc_.DisableInterrupts();
  // Asking for frames, the output has answered: the ticks the stream runs from
  // here on need not ask it (nor could, from its thread).
  awaiting_answer_ = false;
  // The first buffer of a subsong, or the first after a stall: the stream takes
  // the ticks over from the wall clock.
  if (!playing_.load() || ticks_.Driving()) return;
  pc_.SetExternalTickSource(true, first_frame_heard_at);
  ticks_.SetDriving(true);
}

void StreamedSoundCard::OutputStalled() {
  {
    auto cli = pc_.DisableInterrupts();
    stalled_.store(true);
    if (!ticks_.Driving()) return;
    // The player goes on, on the wall clock, and nobody hears it.
    StopDrivingTicks();
  }
  pc_.GetHost().Wake();
}

}  // namespace kvt8::music
