// An X display of its own for the tests and benchmarks that run the real
// kvt8-window: a private Xvfb, the reader started on it, real key events through
// xdotool, and screenshots of the window through xwd. Every wait is bounded; none
// asserts a speed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kvt8::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Whether a program of that name is on the PATH.
inline bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Waits up to `timeout` for a child to end; its wait status, or nullopt.
inline std::optional<int> WaitForChild(pid_t pid, milliseconds timeout) {
  const auto give_up = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 || Clock::now() >= give_up) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

struct CommandResult {
  int status = -1;  // wait status; -1 when it had to be killed
  std::string output;
};

// Runs a command with DISPLAY set (and `stdin_text` on its standard input), taking
// its standard output; killed after `timeout`.
inline CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& display,
                                milliseconds timeout = milliseconds(10'000)) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  ::close(out[1]);
  CommandResult result;
  const auto give_up = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(give_up - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[65536];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (const auto status = WaitForChild(
          pid, milliseconds(std::max<long>(
                   0, std::chrono::duration_cast<milliseconds>(give_up - Clock::now()).count())))) {
    result.status = *status;
  } else {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return result;
}

inline bool Succeeded(const CommandResult& r) {
  return r.status >= 0 && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
}

// A private X server, 1024x768 (or `screen`, e.g. "1920x1080x24") in 24-bit colour, on
// a display number it picks itself.
class XvfbServer {
 public:
  explicit XvfbServer(const std::string& screen = "1024x768x24") {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(fds[1], 3);  // -displayfd 3 writes the display number there
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // -noreset: by default the server resets when its last client leaves, and a
      // client that connects meanwhile (the reader, while xdotool's polls come and
      // go) has its connection dropped before it is set up.
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fds[1]);
    std::string number;
    const auto give_up = Clock::now() + milliseconds(15'000);
    while (Clock::now() < give_up) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      Stop();
      throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { Stop(); }

  const std::string& Display() const { return display_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!WaitForChild(pid_, milliseconds(3000))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

// A screenshot of one window: 0xRRGGBB pixels, row by row.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
  }
};

// Reads an XWD dump of a 24- or 32-bit TrueColor window (what xwd writes).
inline std::optional<Screenshot> ParseXwd(const std::string& data) {
  const auto word = [&](std::size_t index) -> std::uint32_t {
    const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + index * 4;
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
  };
  if (data.size() < 100) return std::nullopt;
  const std::uint32_t header_size = word(0);
  const std::uint32_t width = word(4), height = word(5);
  const std::uint32_t byte_order = word(7);
  const std::uint32_t bits_per_pixel = word(11), bytes_per_line = word(12);
  const std::uint32_t red_mask = word(14), green_mask = word(15), blue_mask = word(16);
  const std::uint32_t colours = word(19);
  if (bits_per_pixel != 32 || red_mask != 0xFF0000 || green_mask != 0xFF00 || blue_mask != 0xFF) {
    return std::nullopt;
  }
  const std::size_t start = header_size + static_cast<std::size_t>(colours) * 12;
  if (data.size() < start + static_cast<std::size_t>(bytes_per_line) * height) return std::nullopt;
  Screenshot shot;
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + start +
                      static_cast<std::size_t>(y) * bytes_per_line;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * 4;
      const std::uint32_t v = byte_order == 0
                                  ? (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24)
                                  : (std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 |
                                     std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24);
      shot.pixels[static_cast<std::size_t>(y) * width + x] = v & 0xFFFFFF;
    }
  }
  return shot;
}

struct ReaderProcess {
  std::vector<std::string> arguments;  // after the program name
  // Set in the child (after DISPLAY and SDL_VIDEODRIVER=x11); an empty value
  // unsets the variable.
  std::vector<std::pair<std::string, std::string>> environment;
  std::string working_directory;
  bool empty_display = false;        // without a display: DISPLAY set to "", not unset
  std::string standard_output_file;  // empty: /dev/null
  int standard_output_fd = -1;       // when >= 0, standard output instead of the file
  std::string standard_error_file;   // empty: /dev/null
  // When >= 0: handed to the reader as its fd 3, and KVT8_WINDOW_FRAME_LOG_FD=3 makes
  // it log there the time of every frame it presents.
  int frame_log_fd = -1;
};

// kvt8-window running on an X display (none when `display` is empty).
class WindowReader {
 public:
  WindowReader(const std::string& executable, const std::string& display,
               const ReaderProcess& process)
      : display_(display) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) RunChild(executable, process);
  }
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;
  ~WindowReader() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  const std::string& Display() const { return display_; }

  // The reader's visible window, once it is mapped; 0 if none came in time.
  // The timeout is generous: a machine running other test suites beside this one
  // has been seen to take seconds over SDL's and the X server's start.
  unsigned long FindWindow(milliseconds timeout = milliseconds(30'000)) {
    const auto give_up = Clock::now() + timeout;
    while (Clock::now() < give_up) {
      const CommandResult r =
          RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid_)},
                     display_, milliseconds(2000));
      if (Succeeded(r) && !r.output.empty()) {
        window_ = std::stoul(r.output);
        return window_;
      }
      if (Exited(milliseconds(0))) return 0;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return 0;
  }

  // Gives the window the keyboard focus (there is no window manager to do it).
  bool Focus() {
    return Succeeded(RunCommand({"xdotool", "windowfocus", "--sync", std::to_string(window_)},
                                display_, milliseconds(5000)));
  }

  // xdotool with these arguments ("key", "Down"; "keydown", "Down"; ...).
  bool Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return Succeeded(RunCommand(arguments, display_));
  }

  std::optional<Screenshot> Shoot() {
    const CommandResult r =
        RunCommand({"xwd", "-id", std::to_string(window_), "-silent"}, display_);
    if (!Succeeded(r)) return std::nullopt;
    return ParseXwd(r.output);
  }

  // Takes screenshots until `shows` holds for one, at most `timeout`; the last one
  // taken if it never did.
  std::pair<bool, Screenshot> WaitToShow(const std::function<bool(const Screenshot&)>& shows,
                                         milliseconds timeout = milliseconds(10'000)) {
    const auto give_up = Clock::now() + timeout;
    Screenshot last;
    for (;;) {
      if (auto shot = Shoot()) {
        last = std::move(*shot);
        if (shows(last)) return {true, last};
      }
      if (Clock::now() >= give_up) return {false, last};
      std::this_thread::sleep_for(milliseconds(20));
    }
  }

  // Whether it has ended, waiting at most `timeout`; the status is then kept.
  bool Exited(milliseconds timeout) {
    if (!status_) status_ = WaitForChild(pid_, timeout);
    return status_.has_value();
  }
  std::optional<int> Status() const { return status_; }

 private:
  [[noreturn]] void RunChild(const std::string& executable, const ReaderProcess& process) {
    if (display_.empty() && process.empty_display)
      ::setenv("DISPLAY", "", 1);
    else if (display_.empty())
      ::unsetenv("DISPLAY");
    else
      ::setenv("DISPLAY", display_.c_str(), 1);
    // The X server above, whatever else this session has.
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : process.environment) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (!process.working_directory.empty() && ::chdir(process.working_directory.c_str()) != 0) {
      _exit(126);
    }
    const auto open_or_null = [](const std::string& path) {
      return path.empty() ? ::open("/dev/null", O_WRONLY)
                          : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    if (process.frame_log_fd >= 0) {
      ::dup2(process.frame_log_fd, 3);
      ::setenv("KVT8_WINDOW_FRAME_LOG_FD", "3", 1);
    }
    ::dup2(::open("/dev/null", O_RDONLY), 0);
    ::dup2(process.standard_output_fd >= 0 ? process.standard_output_fd
                                           : open_or_null(process.standard_output_file),
           1);
    ::dup2(open_or_null(process.standard_error_file), 2);
    std::vector<char*> args{const_cast<char*>(executable.c_str())};
    for (const std::string& a : process.arguments) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(executable.c_str(), args.data());
    _exit(127);
  }

  std::string display_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
  std::optional<int> status_;
};

}  // namespace kvt8::testing
