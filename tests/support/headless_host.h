// A PC host with no terminal, window or sound: a virtual clock, scripted keyboard
// bytes, and a record of everything shown and printed. Tests run the real program
// on it; nothing ever sleeps.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "platform/host.h"

namespace kvt8::testing {

// Thrown when the program waits for a key and the script has none left: the
// scripted session is over.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the headless keyboard script has no more input") {}
};

// Tests that watch a few of the host's calls derive from it and override those.
class HeadlessHost : public platform::Host {
 public:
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
