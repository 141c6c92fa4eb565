#include "frontends/sound/sdl_audio_output.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "frontends/sound/quiet_sound_libraries.h"

namespace kvt8::sound {
namespace {

constexpr Uint16 kBufferFrames = 1024;  // about 21 ms a callback at 48 kHz
constexpr auto kWatchPeriod = std::chrono::milliseconds(200);
// Callbacks come every ~21 ms; this long without one means the device has stalled.
constexpr std::int64_t kSilentDeviceNs = 1'000'000'000;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

class SdlAudioOutput::BlockingStretch {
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

SdlAudioOutput::~SdlAudioOutput() {
  Close();
  WaitForAudioRelease();
  if (audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::Open(std::uint32_t frames_per_second, music::AudioSource& source) {
  const BlockingStretch blocking(hooks_);
  // A device let go a moment ago may still be closing: it can block as long as an
  // open can (a FIFO nobody reads), so here, inside the blocking stretch.
  WaitForAudioRelease();
  QuietSoundLibraries();
  if (!audio_initialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audio_initialised_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(frames_per_second);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kBufferFrames;
  wanted.callback = &SdlAudioOutput::AudioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  source_ = &source;
  rate_hz_ = frames_per_second;
  // No changes allowed: SDL converts to the device, the stream stays at the rate
  // asked for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    source_ = nullptr;
    // No card: let the audio subsystem go, with its device-watching thread, so a
    // silent reader costs nothing while it waits.
    ReleaseAudio(0);
    return false;
  }
  // When a callback's first frame is heard. SDL asks for the next buffer when the
  // device has room for it, that is while it still plays the buffer before: the
  // new buffer starts one buffer's length after the callback began. (SDL2 has no
  // latency query; this is the least a double-buffered device holds.) No callback
  // runs yet: the device is paused until Start.
  playout_.emplace(
      frames_per_second,
      platform::Nanoseconds(static_cast<std::int64_t>(obtained.samples) * 1'000'000'000 /
                            static_cast<std::int64_t>(frames_per_second)));
  return true;
}

void SdlAudioOutput::Start() {
  if (device_ == 0) return;
  last_callback_ns_.store(NowNs());
  SDL_PauseAudioDevice(device_, 0);
  StartWatchdog();
}

void SdlAudioOutput::Close() {
  if (device_ == 0) return;
  StopWatchdog();
  // Waits for a callback under way (it may be waiting for the PC's interrupt lock,
  // which the caller does not hold); any callback after this plays silence.
  SDL_LockAudioDevice(device_);
  source_ = nullptr;
  SDL_UnlockAudioDevice(device_);
  // The subsystem too: some drivers keep a thread that looks for new devices
  // every tenth of a second.
  ReleaseAudio(std::exchange(device_, 0));
}

void SdlAudioOutput::ReleaseAudio(SDL_AudioDeviceID device) {
  WaitForAudioRelease();
  audio_initialised_ = false;
  audio_release_ = std::thread([device] {
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  });
}

void SdlAudioOutput::WaitForAudioRelease() {
  if (audio_release_.joinable()) audio_release_.join();
}

void SdlAudioOutput::AudioCallback(void* self, Uint8* stream, int bytes) {
  auto& output = *static_cast<SdlAudioOutput*>(self);
  if (output.source_ == nullptr) {
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    return;
  }
  const platform::Nanoseconds callback_at = output.source_->Now();
  output.last_callback_ns_.store(NowNs());
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t));
  // SDL hands a buffer aligned for its sample format.
  void* samples = stream;
  output.source_->RenderAudio(static_cast<std::int16_t*>(samples), frames,
                              output.playout_->Buffer(callback_at, frames));
}

void SdlAudioOutput::StartWatchdog() {
  if (watchdog_.joinable()) return;
  watch_stop_ = false;
  watchdog_ = std::thread([this] { Watch(); });
}

void SdlAudioOutput::StopWatchdog() {
  if (!watchdog_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(watch_mutex_);
    watch_stop_ = true;
  }
  watch_wake_.notify_all();
  watchdog_.join();
}

void SdlAudioOutput::Watch() {
  std::unique_lock<std::mutex> lock(watch_mutex_);
  while (!watch_wake_.wait_for(lock, kWatchPeriod, [this] { return watch_stop_; })) {
    const bool stopped = SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING;
    const bool silent = NowNs() - last_callback_ns_.load() > kSilentDeviceNs;
    // The source pointer is not touched meanwhile: Close stops this thread first.
    if (stopped || silent) source_->OutputStalled();
  }
}

}  // namespace kvt8::sound
