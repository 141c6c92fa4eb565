// Runs a program on a pseudo-terminal: the caller writes what a user would type and
// takes what the program writes to its terminal, with arrival times. The terminal
// emulator on top is PtyTerminal (pty_terminal.h); benchmarks use this bare layer.
// Waits are bounded by timeouts; none asserts a speed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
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
#include <utility>
#include <vector>

namespace kvt8::testing {

struct PtyProgram {
  std::vector<std::string> argv;
  std::string working_directory;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  std::vector<std::string> unset_environment;
  std::string standard_output_file;  // empty: standard output is the terminal
  int standard_output_fd = -1;       // >= 0: standard output is this fd of the caller's
  int rows = 25;
  int columns = 80;
  // Of standard input, output and error: those to start the program with closed.
  std::vector<int> closed_standard_fds;
  // > 0: the program may have this many files open (RLIMIT_NOFILE), and it starts
  // with nothing open beyond standard input, output and error.
  int open_files_limit = 0;
};

// The modes a new pty starts with: what a program run on one finds there, and
// must leave behind. (Read from a pty of the caller's own; the program's own may
// already be in raw mode by the time the caller looks.)
inline termios FreshPtyModes() {
  int master = -1, slave = -1;
  termios modes{};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    ::tcgetattr(slave, &modes);
    ::close(slave);
    ::close(master);
  }
  return modes;
}

class PtyProcess {
 public:
  using Clock = std::chrono::steady_clock;
  // Called with each chunk the program writes, as it is read.
  using OutputHandler = std::function<void(std::string_view)>;

  PtyProcess(const PtyProgram& program, OutputHandler on_output)
      : on_output_(std::move(on_output)), started_(Clock::now()) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(program.rows);
    size.ws_col = static_cast<unsigned short>(program.columns);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) RunChild(program);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;
  ~PtyProcess() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::close(master_);
  }

  pid_t Pid() const { return pid_; }
  int Master() const { return master_; }
  Clock::time_point Started() const { return started_; }
  // When the last chunk of output was read.
  Clock::time_point LastOutputAt() const { return last_output_at_; }
  std::size_t BytesRead() const { return bytes_read_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0)
        bytes.remove_prefix(static_cast<std::size_t>(n));
      else
        Pump(std::chrono::milliseconds(5));
    }
  }

  // Reads what is there, waiting at most `wait` for the first bytes. Returns
  // whether anything came.
  bool Pump(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    bool got = false;
    if (::poll(&p, 1, static_cast<int>(wait.count())) > 0) {
      char buffer[8192];
      for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        got = true;
        bytes_read_ += static_cast<std::size_t>(n);
        last_output_at_ = Clock::now();
        on_output_(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
    }
    Reap();
    return got;
  }

  // Takes output until `done` holds or `timeout` has passed; returns whether it holds.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto give_up = Clock::now() + timeout;
    for (;;) {
      if (done()) return true;
      const auto left = give_up - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      Pump(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                        std::chrono::milliseconds(1),
                    std::chrono::milliseconds(50)));
    }
  }

  // Takes output until none has come for `quiet`, at most `timeout` in all.
  void WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    const auto give_up = Clock::now() + timeout;
    while (Clock::now() < give_up && Pump(quiet)) {
    }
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
  }

 private:
  [[noreturn]] static void RunChild(const PtyProgram& program) {
    if (!program.working_directory.empty() && ::chdir(program.working_directory.c_str()) != 0)
      _exit(126);
    for (const auto& [name, value] : program.environment) ::setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : program.unset_environment) ::unsetenv(name.c_str());
    if (!program.standard_output_file.empty()) {
      const int fd =
          ::open(program.standard_output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      ::dup2(fd, 1);
      ::close(fd);
    }
    if (program.standard_output_fd >= 0 && ::dup2(program.standard_output_fd, 1) < 0) _exit(126);
    if (program.open_files_limit > 0) {
      ::close_range(3, ~0U, 0);
      const rlimit limit{static_cast<rlim_t>(program.open_files_limit),
                         static_cast<rlim_t>(program.open_files_limit)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    for (const int fd : program.closed_standard_fds) ::close(fd);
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

  OutputHandler on_output_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  Clock::time_point started_;
  Clock::time_point last_output_at_{};
  std::size_t bytes_read_ = 0;
};

}  // namespace kvt8::testing
