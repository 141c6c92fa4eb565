// A PC host with no terminal, window or sound: a virtual clock, scripted keyboard
// bytes, and a record of everything shown and printed. Tests run the real program
// on it; nothing ever sleeps, so a program that loops without waiting for a key
// would run forever at full speed: the host stops it at a bound and says which.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"

namespace kvt8::testing {

// Thrown when the program waits for a key and the script has none left: the
// scripted session is over.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the headless keyboard script has no more input") {}
};

// Thrown when a session passes one of the host's bounds (RunawayBounds): the
// program is looping instead of waiting for its keys. Once thrown, every later
// Present and WaitForInput throws it again, so a handler that swallows it cannot
// carry the loop on.
struct RunawaySession : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Far above what any honest session needs: the longest tests show about 170 frames
// between two keys and wait about 4 s of virtual time, while a loop that never
// waits for input reaches the frame bound in well under a second of real time.
struct RunawayBounds {
  // Frames presented since the last keyboard byte was delivered (or since the
  // start): about 4.8 minutes of the song's 70 Hz ticks.
  long frames_without_input = 20'000;
  // Virtual time that the program's own waits have moved the clock on, in all
  // (AdvanceClock does not count).
  platform::Nanoseconds waited = std::chrono::minutes(10);
};

// Tests that watch a few of the host's calls derive from it and override those.
class HeadlessHost : public platform::Host {
 public:
  explicit HeadlessHost(RunawayBounds bounds = {}) : bounds_(bounds) {}

  // Queues keyboard bytes that arrive `after` the previous queued event (or after
  // now, if the queue is empty).
  void QueueBytes(std::initializer_list<std::uint8_t> bytes,
                  platform::Nanoseconds after = platform::Nanoseconds(0));
  void QueueBytes(const std::vector<std::uint8_t>& bytes,
                  platform::Nanoseconds after = platform::Nanoseconds(0));
  // A key press and release: make code, then break code, E0h before each when grey.
  void QueueKeyPress(std::uint8_t make_code, bool grey = false,
                     platform::Nanoseconds after = platform::Nanoseconds(0));
  bool ScriptEmpty() const { return events_.empty(); }

  // Advances the virtual clock.
  void AdvanceClock(platform::Nanoseconds by) { now_ += by; }

  platform::Nanoseconds Now() override { return now_; }
  void Present(const screen::TextScreen& screen) override;
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override;
  void SetBorderColour(std::uint8_t colour) override { border_history_.push_back(colour); }
  void VideoModeSet(platform::DisplayHandover /*handover*/) override {
    ++mode_sets_;
    cursor_hidden_ = false;
    mode_set_at_ = now_;
    shown_at_mode_set_ = shown_;
  }
  void CursorShapeSet(std::uint8_t start_line, std::uint8_t end_line) override;
  void WriteStandardOutput(std::span<const std::uint8_t> bytes) override;

  // What the program showed and printed.
  const screen::TextScreen& Shown() const { return shown_; }
  int ModeSets() const { return mode_sets_; }
  // When the video mode was last set, and what the user saw just before.
  platform::Nanoseconds LastModeSetAt() const { return mode_set_at_; }
  const screen::TextScreen& ShownAtLastModeSet() const { return shown_at_mode_set_; }
  bool CursorHidden() const { return cursor_hidden_; }
  const std::vector<std::uint8_t>& BorderHistory() const { return border_history_; }
  const std::vector<std::uint8_t>& StandardOutput() const { return stdout_; }

 private:
  struct Event {
    platform::Nanoseconds at;
    std::uint8_t byte;
  };

  // Moves the virtual clock on to `to` for a wait, counting it against the bound.
  void WaitUntil(platform::Nanoseconds to);
  // Throws RunawaySession with `why` (and from then on), if a bound was passed.
  void StopIfRunaway();
  [[noreturn]] void Runaway(std::string why);

  RunawayBounds bounds_;
  long frames_without_input_ = 0;
  platform::Nanoseconds waited_{0};
  std::string runaway_;  // why the session was stopped; empty while it runs
  platform::Nanoseconds now_{0};
  std::deque<Event> events_;
  screen::TextScreen shown_;
  int mode_sets_ = 0;
  platform::Nanoseconds mode_set_at_{0};
  screen::TextScreen shown_at_mode_set_;
  bool cursor_hidden_ = false;
  std::vector<std::uint8_t> border_history_;
  std::vector<std::uint8_t> stdout_;
};

}  // namespace kvt8::testing
