#include "frontends/sound/system_audio_output.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "frontends/sound/audio_session.h"
#include "frontends/sound/pulse_device.h"
#include "frontends/sound/sdl_device.h"

namespace kvt8::sound {
namespace {

std::atomic<bool> g_left_running{false};

// With SDL_AUDIODRIVER naming another driver, that driver alone.
bool PulseFirst() {
  const char* const driver = std::getenv("SDL_AUDIODRIVER");
  return driver == nullptr || *driver == '\0' || std::string_view(driver) == "pulseaudio";
}

}  // namespace

// What the output and its worker thread share; the worker holds it for as long
// as it runs, which may be longer than the output lives.
struct SystemAudioOutput::Worker {
  std::mutex mutex;
  std::condition_variable changed;
  // The next session to play, with how to play it; taken by the worker.
  std::shared_ptr<AudioSession> next;
  bool next_pulse_first = true;
  bool released = true;
  bool quit = false;
  bool finished = false;  // the worker has let everything go
};

SystemAudioOutput::SystemAudioOutput(SystemAudioOptions options)
    : options_(options), worker_(std::make_shared<Worker>()) {
  worker_->released = !options.hold_opening;
}

SystemAudioOutput::~SystemAudioOutput() {
  Close();
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->quit = true;
  }
  worker_->changed.notify_all();
  if (options_.hooks.enter != nullptr) options_.hooks.enter();
  bool finished = false;
  {
    std::unique_lock<std::mutex> lock(worker_->mutex);
    finished = worker_->changed.wait_for(lock, kLetGoWait, [this] { return worker_->finished; });
  }
  if (options_.hooks.leave != nullptr) options_.hooks.leave();
  if (finished) {
    thread_.join();
  } else {
    // Stuck in its device's driver: it keeps what it uses, and the process ends
    // around it.
    g_left_running.store(true);
    thread_.detach();
  }
}

bool SystemAudioOutput::Open(std::uint32_t frames_per_second, music::AudioSource& source) {
  Close();
  auto session = std::make_shared<AudioSession>(source, frames_per_second,
                                                AudioSession::Clock::now() + music::kOpenPatience);
  {
    const std::lock_guard<std::mutex> lock(session_mutex_);
    session_ = session;
  }
  {
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->next = std::move(session);
    worker_->next_pulse_first = PulseFirst();
  }
  worker_->changed.notify_all();
  if (!thread_.joinable()) thread_ = std::thread(&SystemAudioOutput::Run, worker_);
  return true;
}

music::AudioOutput::DeviceState SystemAudioOutput::State() const {
  const std::lock_guard<std::mutex> lock(session_mutex_);
  return session_ == nullptr ? DeviceState::kFailed : session_->State();
}

void SystemAudioOutput::Start() {
  const std::lock_guard<std::mutex> lock(session_mutex_);
  if (session_ != nullptr) session_->Start();
}

void SystemAudioOutput::Close() {
  std::shared_ptr<AudioSession> ending;
  {
    const std::lock_guard<std::mutex> lock(session_mutex_);
    ending = std::move(session_);
  }
  if (ending != nullptr) ending->End();
}

void SystemAudioOutput::ReleaseOpening() {
  {
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->released = true;
  }
  worker_->changed.notify_all();
}

bool SystemAudioOutput::LeftRunning() { return g_left_running.load(); }

int SystemAudioOutput::Finish(int status) {
  if (!LeftRunning()) return status;
  std::fflush(nullptr);
  std::_Exit(status);
}

void SystemAudioOutput::Run(std::shared_ptr<Worker> worker) {
  for (;;) {
    std::shared_ptr<AudioSession> session;
    bool pulse_first = true;
    {
      std::unique_lock<std::mutex> lock(worker->mutex);
      worker->changed.wait(
          lock, [&] { return worker->quit || (worker->released && worker->next != nullptr); });
      if (worker->quit) break;
      session = std::move(worker->next);
      pulse_first = worker->next_pulse_first;
    }
    // One closed before the worker came to it is not opened at all.
    if (session->Ended()) continue;
    if (pulse_first) {
      // A stream that lingers after its session plays the next at the same rate.
      const std::uint32_t rate = session->FramesPerSecond();
      const NextSession next = [&worker, rate](std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(worker->mutex);
        worker->changed.wait_for(lock, wait, [&] {
          return worker->quit || (worker->next != nullptr && !worker->next->Ended());
        });
        NextSessionAnswer answer;
        if (worker->quit) {
          answer.stop_lingering = true;
        } else if (worker->next != nullptr && !worker->next->Ended()) {
          if (worker->next_pulse_first && worker->next->FramesPerSecond() == rate)
            answer.session = std::move(worker->next);
          else
            answer.stop_lingering = true;
        }
        return answer;
      };
      const std::shared_ptr<AudioSession> first = session;
      if (PlayOnPulse(std::move(session), next) == PulseResult::kDone) continue;
      session = first;
    }
    if (!session->Ended()) PlayOnSdl(*session);
  }
  {
    const std::lock_guard<std::mutex> lock(worker->mutex);
    worker->finished = true;
  }
  worker->changed.notify_all();
}

}  // namespace kvt8::sound
