// The reader's audio output on the machine's sound system, for the native front
// ends: a sound server that speaks PulseAudio's protocol (PulseAudio, or PipeWire's
// server for it) straight through libpulse, and SDL's audio for the rest (ALSA,
// and any driver SDL_AUDIODRIVER names). With SDL_AUDIODRIVER unset or
// "pulseaudio" the server is tried first, and SDL's own choice only when no
// server is there at all; with another driver named, that driver.
//
// The program's thread never waits for the sound system: a worker thread of the
// output's own, started by the first Open, opens, plays and lets go of each
// device, and Open, Start and Close return at once (Open says true: the device is
// being opened, and State tells how that goes). A Close and an Open that come
// while the worker is still letting a device go are taken in turn once it has.
// Both libraries are loaded at run time, by that worker; with `hold_opening` it
// loads nothing before ReleaseOpening, which a front end calls once its first
// frame is out, so that the first frame comes before any sound library is loaded.
//
// The end. The destructor asks the worker to let its device go, and waits for it
// at most kLetGoWait (the front end's blocking-call hooks around that wait, so that
// an ending signal still ends the process meanwhile). Letting a PulseAudio stream
// go never waits for the server; closing an SDL device can wait on its driver for
// ever. A worker still busy then is left to run until the process ends, with what
// it uses kept alive, and LeftRunning says so: the front end then ends the process
// with _exit, so that no exit-time destructor runs beside that thread.
//
// Threads: as AudioOutput says; the source's calls come from the worker thread or
// SDL's audio thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "music/audio_output.h"

namespace kvt8::sound {

class AudioSession;

// Told around a wait that may last a while (the destructor's), so that the front
// end can still end the program at once on a signal meanwhile. Either may be empty.
struct BlockingCallHooks {
  void (*enter)() = nullptr;
  void (*leave)() = nullptr;
};

struct SystemAudioOptions {
  BlockingCallHooks hooks;
  // Load and open nothing before ReleaseOpening.
  bool hold_opening = false;
};

class SystemAudioOutput final : public music::AudioOutput {
 public:
  // The longest the destructor waits for the worker to let its device go.
  static constexpr std::chrono::milliseconds kLetGoWait{500};

  explicit SystemAudioOutput(SystemAudioOptions options = {});
  ~SystemAudioOutput() override;
  SystemAudioOutput(const SystemAudioOutput&) = delete;
  SystemAudioOutput& operator=(const SystemAudioOutput&) = delete;

  bool Open(std::uint32_t frames_per_second, music::AudioSource& source) override;
  DeviceState State() const override;
  void Start() override;
  void Close() override;

  // Lets a held output go on opening. Program's thread.
  void ReleaseOpening();

  // Whether a worker of an output already destroyed was left inside a library.
  static bool LeftRunning();
  // What a front end's main returns with `status`: it, unless a worker was left
  // running; then the standard streams are flushed and the process ends here with
  // _exit, no exit-time destructor running beside that worker.
  static int Finish(int status);

 private:
  struct Worker;
  static void Run(std::shared_ptr<Worker> worker);

  SystemAudioOptions options_;
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
  // The stream since the last Open; State may look at it from any thread.
  mutable std::mutex session_mutex_;
  std::shared_ptr<AudioSession> session_;
};

}  // namespace kvt8::sound
