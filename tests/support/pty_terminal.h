// Runs a program on a pseudo-terminal whose other end is an emulated terminal
// (libvterm): the test types into it, reads the screen back cell by cell and sees
// how the program ended.
#pragma once

#include <string>

#include "support/pty_process.h"
#include "support/vterm_screen.h"

namespace kvt8::testing {

class PtyTerminal {
 public:
  explicit PtyTerminal(const PtyProgram& program)
      : screen_(program.rows, program.columns), process_(program, [this](std::string_view bytes) {
          output_.append(bytes);
          screen_.Feed(bytes);
        }) {}

  pid_t Pid() const { return process_.Pid(); }
  int Master() const { return process_.Master(); }
  VtermScreen& Screen() { return screen_; }
  // Everything the program wrote to the terminal so far.
  const std::string& Output() const { return output_; }

  void Send(std::string_view bytes) { process_.Send(bytes); }
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return process_.WaitFor(done, timeout);
  }
  // Reads what is there, waiting at most `wait`; returns whether anything came.
  bool Pump(std::chrono::milliseconds wait) { return process_.Pump(wait); }
  // Everything still on its way after the program has ended.
  void Drain() {
    while (process_.Pump(std::chrono::milliseconds(100))) {
    }
  }
  std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
    return process_.WaitExit(timeout);
  }
  termios Modes() const { return process_.Modes(); }
  void Resize(int rows, int columns) {
    process_.Resize(rows, columns);
    screen_.Resize(rows, columns);
  }

 private:
  VtermScreen screen_;  // before process_: its output handler feeds the screen
  std::string output_;
  PtyProcess process_;
};

}  // namespace kvt8::testing
