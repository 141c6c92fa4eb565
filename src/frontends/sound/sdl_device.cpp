#include "frontends/sound/sdl_device.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "frontends/sound/sdl_library.h"

namespace kvt8::sound {
namespace {

using Clock = AudioSession::Clock;
using DeviceState = AudioSession::DeviceState;

constexpr Uint16 kBufferFrames = 1024;  // about 21 ms a callback at 48 kHz
constexpr auto kWatchPeriod = std::chrono::milliseconds(200);
// Callbacks come every ~21 ms; this long without one means the device has stalled.
constexpr auto kSilentDevice = std::chrono::seconds(1);

// What the audio callback works with. It lives on the playing thread's stack,
// which outlives the device (closing it waits for its callbacks).
struct CallbackState {
  AudioSession* session = nullptr;
  platform::Nanoseconds heard_in{0};  // one buffer
  std::atomic<Clock::rep> last_callback{0};
};

void AudioCallback(void* userdata, Uint8* stream, int bytes) {
  auto& state = *static_cast<CallbackState*>(userdata);
  state.last_callback.store(Clock::now().time_since_epoch().count());
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t));
  // SDL hands a buffer aligned for its sample format.
  void* samples = stream;
  state.session->Fill(static_cast<std::int16_t*>(samples), frames, state.heard_in);
}

void PlayOnDevice(const SdlLibrary& sdl, AudioSession& session) {
  QuietSoundLibraries(sdl);
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
    session.SetState(DeviceState::kFailed);
    return;
  }
  CallbackState state;
  state.session = &session;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(session.FramesPerSecond());
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kBufferFrames;
  wanted.callback = &AudioCallback;
  wanted.userdata = &state;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to the device, the stream stays at the rate
  // asked for.
  const SDL_AudioDeviceID device = sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    // No card: let the audio subsystem go, with its device-watching thread, so a
    // silent reader costs nothing while it waits.
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    session.SetState(DeviceState::kFailed);
    return;
  }
  state.heard_in =
      platform::Nanoseconds(static_cast<std::int64_t>(obtained.samples) * 1'000'000'000 /
                            static_cast<std::int64_t>(session.FramesPerSecond()));
  state.last_callback.store(Clock::now().time_since_epoch().count());
  session.SetState(DeviceState::kOpen);
  sdl.PauseAudioDevice(device, 0);
  while (!session.WaitForEnd(kWatchPeriod)) {
    const bool stopped = sdl.GetAudioDeviceStatus(device) != SDL_AUDIO_PLAYING;
    const Clock::time_point last{Clock::duration(state.last_callback.load())};
    if (stopped || Clock::now() - last > kSilentDevice) session.Stalled();
  }
  // Waits for the device to drain; the subsystem too, as some drivers keep a
  // thread that looks for new devices every tenth of a second.
  sdl.CloseAudioDevice(device);
  sdl.QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

void PlayOnSdl(AudioSession& session) {
  const SdlLibrary* const sdl = LoadSdlLibrary();
  if (sdl == nullptr) {
    session.SetState(DeviceState::kFailed);
    return;
  }
  PlayOnDevice(*sdl, session);
  // What SDL keeps for this thread (its error message): SDL lets it go for its own
  // threads only.
  sdl->TLSCleanup();
}

}  // namespace kvt8::sound
