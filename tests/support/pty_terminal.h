// Runs a program on a pseudo-terminal whose other end is an emulated terminal
// (libvterm): the test types into it, reads the screen back cell by cell and sees
// how the program ended. Waits are bounded by timeouts; none asserts a speed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

namespace kvt8::testing {

struct PtyProgram {
  std::vector<std::string> argv;
  std::string working_directory;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  std::vector<std::string> unset_environment;
  std::string standard_output_file;  // empty: standard output is the terminal
  int rows = 25;
  int columns = 80;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(const PtyProgram& program)
      : screen_(program.rows, program.columns), started_(std::chrono::steady_clock::now()) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(program.rows);
    size.ws_col = static_cast<unsigned short>(program.columns);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) RunChild(program);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  ~PtyTerminal() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::close(master_);
  }

  pid_t Pid() const { return pid_; }
  VtermScreen& Screen() { return screen_; }
  // Everything the program wrote to the terminal so far.
  const std::string& Output() const { return output_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
      else Pump(std::chrono::milliseconds(5));
    }
  }

  // Takes the program's output into the emulator until `done` holds or `timeout`
  // has passed; returns whether it holds.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done()) return true;
      const auto left = give_up - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds(0)) return false;
      Pump(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                        std::chrono::milliseconds(1),
                    std::chrono::milliseconds(50)));
    }
  }

  // Reads what is there, waiting at most `wait` for the first bytes.
  void Pump(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
      Reap();
      return;
    }
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
      screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (first_output_at_ == std::chrono::steady_clock::time_point{}) {
        first_output_at_ = std::chrono::steady_clock::now();
      }
    }
    Reap();
  }

  // The child's wait status once it has ended, waiting at most `timeout`.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
    WaitFor([this] { return status_.has_value(); }, timeout);
    return status_;
  }

  // The terminal modes the program has left on the terminal.
  termios Modes() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }

  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
    screen_.Resize(rows, columns);
  }

  std::chrono::steady_clock::time_point Started() const { return started_; }

 private:
  [[noreturn]] static void RunChild(const PtyProgram& program) {
    if (!program.working_directory.empty() && ::chdir(program.working_directory.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : program.environment) ::setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : program.unset_environment) ::unsetenv(name.c_str());
    if (!program.standard_output_file.empty()) {
      const int fd = ::open(program.standard_output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      ::dup2(fd, 1);
      ::close(fd);
    }
    std::vector<char*> args;
    for (const auto& a : program.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }

  void Reap() {
    if (status_) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  }

  VtermScreen screen_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::optional<int> status_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point first_output_at_{};
};

}  // namespace kvt8::testing
