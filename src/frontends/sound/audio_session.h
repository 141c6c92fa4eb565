// One stream of the system's audio output, from an Open to its Close: what the
// device playing it shares with the program's thread. The device runs on the
// output's worker thread (and, for some, on an audio thread of its own); it and
// the output each hold the session for as long as they need it, so a device still
// busy with one after the output has gone (in a library call that does not
// return) finds it alive and ended, and never reaches the source.
//
// Threads: Start, End and State on the program's thread (State anywhere); the
// rest on the device's threads, Fill on one of them only. The source is called
// under the session's lock alone, never after End has returned.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "music/audio_output.h"
#include "music/playout_clock.h"

namespace kvt8::sound {

class AudioSession {
 public:
  using Clock = std::chrono::steady_clock;
  using DeviceState = music::AudioOutput::DeviceState;

  // Pre: `source` outlives the session's End. Opening gives up at `give_up_at`.
  AudioSession(music::AudioSource& source, std::uint32_t frames_per_second,
               Clock::time_point give_up_at);
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

  // --- The program's thread ---
  // The source may be asked for frames from now on.
  void Start();
  // Ends the stream: once this returns, no source call runs or will run, and the
  // device is woken to let go.
  void End();
  DeviceState State() const { return state_.load(); }

  // --- The device ---
  std::uint32_t FramesPerSecond() const { return frames_per_second_; }
  Clock::time_point GiveUpAt() const { return give_up_at_; }
  bool Ended() const { return ended_.load(); }
  // Sleeps until the session ends or `timeout` has passed; true when it has ended.
  bool WaitForEnd(Clock::duration timeout);
  void SetState(DeviceState state) { state_.store(state); }
  // How End interrupts the device's own wait (its main loop's poll): `wake` is
  // called with `context`, under the session's lock. Cleared (nullptr) before the
  // device lets that wait's means go.
  void SetWaker(void (*wake)(void*), void* context);
  // Fills `frames` frames of interleaved stereo from the source, the first of them
  // heard `heard_in` after now as the device reckons it; silence before Start and
  // after End.
  void Fill(std::int16_t* stereo, std::size_t frames, platform::Nanoseconds heard_in);
  // The device has stopped asking for frames (a server that has stopped serving
  // it); again and again while it lasts.
  void Stalled();

 private:
  mutable std::mutex mutex_;
  std::condition_variable ended_cv_;
  music::AudioSource* source_;  // null once ended
  bool started_ = false;
  void (*wake_)(void*) = nullptr;
  void* wake_context_ = nullptr;
  const std::uint32_t frames_per_second_;
  const Clock::time_point give_up_at_;
  std::atomic<DeviceState> state_{DeviceState::kOpening};
  std::atomic<bool> ended_{false};
  // When each buffer is heard, smoothed over the device's word for it; Fill's.
  music::PlayoutClock playout_;
};

}  // namespace kvt8::sound
