#include "frontends/sound/sdl_sound_card.h"

#include "frontends/sound/quiet_standard_error.h"

#include <chrono>
#include <utility>

namespace kvt8::sound {
namespace {

constexpr Uint16 kBufferFrames = 1024;  // about 21 ms a callback at 48 kHz
constexpr auto kWatchPeriod = std::chrono::milliseconds(200);
// Callbacks come every ~21 ms; this long without one means the device is gone.
constexpr std::int64_t kSilentDeviceNs = 1'000'000'000;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

class SdlSoundCard::BlockingStretch {
 public:
  explicit BlockingStretch(const BlockingCallHooks& hooks) : hooks_(hooks) {
    if (hooks_.enter != nullptr) hooks_.enter();
  }
  ~BlockingStretch() {
    if (hooks_.leave != nullptr) hooks_.leave();
  }
  BlockingStretch(const BlockingStretch&) = delete;
  BlockingStretch& operator=(const BlockingStretch&) = delete;

 private:
  const BlockingCallHooks& hooks_;
};

SdlSoundCard::SdlSoundCard(platform::Pc& pc, BlockingCallHooks hooks)
    : pc_(pc),
      hooks_(hooks),
      emulator_(music::MakeOplEmulator(music::OplEmulator::kNuked, static_cast<int>(kRateHz))),
      player_(*emulator_.chip),
      renderer_(player_.Chip(), emulator_.channels),
      ticks_(pc, *this, kRateHz) {}

SdlSoundCard::~SdlSoundCard() {
  StopWatchdog();
  {
    auto cli = pc_.DisableInterrupts();
    StopDrivingTicks();
  }
  CloseDevice();
  WaitForAudioRelease();
  if (audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundCard::ReleaseAudio(SDL_AudioDeviceID device) {
  WaitForAudioRelease();
  audio_initialised_ = false;
  audio_release_ = std::thread([device] {
    const QuietStandardError quiet;
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  });
}

void SdlSoundCard::WaitForAudioRelease() {
  if (audio_release_.joinable()) audio_release_.join();
}

bool SdlSoundCard::DetectCard() {
  if (device_ != 0 && !lost_.load()) return true;
  const BlockingStretch blocking(hooks_);
  StopWatchdog();
  CloseDevice();
  WaitForAudioRelease();
  const QuietStandardError quiet;
  if (!audio_initialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audio_initialised_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kRateHz);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kBufferFrames;
  wanted.callback = &SdlSoundCard::AudioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to the device, the stream stays at kRateHz.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    // No card: let the audio subsystem go, with its device-watching thread, so a
    // silent reader costs nothing while it waits.
    ReleaseAudio(0);
    return false;
  }
  // When a callback's first frame is heard. SDL asks for the next buffer when the
  // device has room for it, that is while it still plays the buffer before: the
  // new buffer starts one buffer's length after the callback began. (SDL2 has no
  // latency query; this is the least a double-buffered device holds.) No callback
  // runs yet: the device is paused until below.
  playout_.emplace(kRateHz, platform::Nanoseconds(static_cast<std::int64_t>(obtained.samples) *
                                                  1'000'000'000 / static_cast<std::int64_t>(kRateHz)));
  lost_.store(false);
  SDL_PauseAudioDevice(device_, 0);  // plays silence until a subsong starts
  StartWatchdog();
  return true;
}

void SdlSoundCard::ReleaseCard() {
  if (device_ == 0) return;
  StopWatchdog();
  // The subsystem too: some drivers keep a thread that looks for new devices
  // every tenth of a second. The callback may still run until the device is
  // closed; the player was reset, so it plays silence.
  ReleaseAudio(std::exchange(device_, 0));
}

void SdlSoundCard::CloseDevice() {
  // Never with the interrupt lock held: closing waits for the callback, which may
  // be waiting for that lock.
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlSoundCard::InitPlayer(std::span<const std::uint8_t> first_module,
                              std::span<const std::uint8_t> second_module) {
  playing_.store(false);
  StopDrivingTicks();
  player_.InitPlayer(first_module, second_module);
}

void SdlSoundCard::ResetPlayer() {
  playing_.store(false);
  StopDrivingTicks();
  player_.ResetPlayer();
}

void SdlSoundCard::StartSubsong(std::uint16_t subsong) {
  player_.StartSubsong(subsong);
  playing_.store(true);
  if (device_ == 0 || lost_.load()) return;  // the wall clock goes on ticking
  last_callback_ns_.store(NowNs());
  pc_.SetExternalTickSource(true);
  ticks_.SetDriving(true);
}

void SdlSoundCard::AdvancePlayer() { player_.AdvancePlayer(); }

void SdlSoundCard::SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                        std::uint8_t first_high_voice) {
  player_.SetPlayerAttenuation(low, high, first_high_voice);
}

void SdlSoundCard::StopDrivingTicks() {
  if (!ticks_.Driving()) return;
  ticks_.SetDriving(false);
  pc_.SetExternalTickSource(false);
}

void SdlSoundCard::Render(std::int16_t* stereo, std::size_t frames) { renderer_.Render(stereo, frames); }

void SdlSoundCard::AudioCallback(void* self, Uint8* stream, int bytes) {
  auto& card = *static_cast<SdlSoundCard*>(self);
  const platform::Nanoseconds callback_at = card.pc_.GetHost().Now();
  card.last_callback_ns_.store(NowNs());
  // Callbacks are back after a stall (a stopped process, a busy sound server) that
  // the watchdog took for a lost device: the stream takes the ticks over again.
  if (card.lost_.load() && card.playing_.load()) card.ResumeAfterStall();
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t));
  // SDL hands a buffer aligned for its sample format.
  void* samples = stream;
  // The player runs on its exact frames now; the program sees each tick, and a
  // waiter wakes, when that frame is heard (the Pc holds the tick until then).
  card.ticks_.Fill(static_cast<std::int16_t*>(samples), frames, card.playout_->Buffer(callback_at, frames));
}

void SdlSoundCard::ResumeAfterStall() {
  auto cli = pc_.DisableInterrupts();
  if (!lost_.load() || !playing_.load() || ticks_.Driving()) return;
  lost_.store(false);
  pc_.SetExternalTickSource(true);
  ticks_.SetDriving(true);
}

void SdlSoundCard::StartWatchdog() {
  if (watchdog_.joinable()) return;
  watch_stop_ = false;
  watchdog_ = std::thread([this] { Watch(); });
}

void SdlSoundCard::StopWatchdog() {
  if (!watchdog_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(watch_mutex_);
    watch_stop_ = true;
  }
  watch_wake_.notify_all();
  watchdog_.join();
}

void SdlSoundCard::Watch() {
  std::unique_lock<std::mutex> lock(watch_mutex_);
  while (!watch_wake_.wait_for(lock, kWatchPeriod, [this] { return watch_stop_; })) {
    bool gone = false;
    {
      auto cli = pc_.DisableInterrupts();
      if (!ticks_.Driving()) continue;
      const bool stopped = SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING;
      const bool silent = NowNs() - last_callback_ns_.load() > kSilentDeviceNs;
      if (stopped || silent) {
        // Lost: the player goes on, on the wall clock, and nobody hears it.
        lost_.store(true);
        StopDrivingTicks();
        gone = true;
      }
    }
    if (gone) pc_.GetHost().Wake();
  }
}

}  // namespace kvt8::sound
