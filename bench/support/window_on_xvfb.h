// What the benchmarks that run the real kvt8-window share: a private Xvfb, the
// reader on it with its frame log on a pipe (one CLOCK_MONOTONIC time per frame it
// presents, taken just after the present returned), XTest key events, and the way
// from the main menu into an article.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../tests/support/x_client.h"
#include "../../tests/support/x_session.h"

namespace kvt8::bench {

using std::chrono::milliseconds;

inline std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class WindowOnXvfb {
 public:
  // `audio_driver`: SDL's "disk" (the song written to a file in /tmp, paced in real
  // time) or "dummy" (paced, discarded).
  // `screen`: the X server's size and depth, as Xvfb takes it.
  explicit WindowOnXvfb(const std::string& audio_driver,
                        std::vector<std::string> arguments = {"--scale", "1"},
                        const std::string& screen = "1024x768x24")
      : server_(screen) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    log_read_ = fds[0];
    ::fcntl(log_read_, F_SETFL, O_NONBLOCK);
    audio_file_ = "/tmp/kvt8_window_bench_" + std::to_string(::getpid()) + ".raw";
    testing::ReaderProcess process;
    process.arguments = std::move(arguments);
    process.working_directory = KVT8_SOURCE_DIR "/magazine";
    process.frame_log_fd = fds[1];
    process.environment = {{"SDL_AUDIODRIVER", audio_driver}, {"SDL_DISKAUDIOFILE", audio_file_}};
    reader_.emplace(KVT8_BINARY_DIR "/kvt8-window", server_.Display(), process);
    ::close(fds[1]);
    if (reader_->FindWindow() == 0 || !reader_->Focus()) throw std::runtime_error("no window");
    keys_.emplace(server_.Display());
    if (!NextFrame(milliseconds(5000))) throw std::runtime_error("no first frame");
    Settle(milliseconds(300));
  }
  WindowOnXvfb(const WindowOnXvfb&) = delete;
  WindowOnXvfb& operator=(const WindowOnXvfb&) = delete;
  ~WindowOnXvfb() {
    keys_.reset();
    reader_.reset();
    ::close(log_read_);
    std::remove(audio_file_.c_str());
  }

  pid_t Pid() const { return reader_->Pid(); }

  // The time of the next frame presented, waiting at most `timeout`.
  std::optional<std::int64_t> NextFrame(milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto newline = pending_.find('\n');
      if (newline != std::string::npos) {
        const std::int64_t at = std::stoll(pending_.substr(0, newline));
        pending_.erase(0, newline + 1);
        ++frames_;
        return at;
      }
      const auto left =
          std::chrono::duration_cast<milliseconds>(give_up - std::chrono::steady_clock::now());
      if (left.count() < 0) return std::nullopt;
      pollfd p{log_read_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(log_read_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Takes every frame until none has come for `quiet`.
  void Settle(milliseconds quiet) {
    while (NextFrame(quiet)) {
    }
  }

  // Frames presented so far.
  long Frames() const { return frames_; }

  // A key press (and, with `release`, its release) through XTest.
  void Press(const std::string& key) { keys_->Key(key, true); }
  void Release(const std::string& key) { keys_->Key(key, false); }
  void Tap(const std::string& key) {
    Press(key);
    Release(key);
  }
  // The server's key repeat (first repeat after `delay_ms`, then every `interval_ms`).
  bool SetRepeat(int delay_ms, int interval_ms) { return keys_->SetRepeat(delay_ms, interval_ms); }

  // A tap, and the frame that shows it.
  bool TapAndWait(const std::string& key) {
    Tap(key);
    const bool drawn = NextFrame(milliseconds(3000)).has_value();
    Settle(milliseconds(150));
    return drawn;
  }

  // From the main menu into the largest article, "The AdLib Register Map": the
  // fourth section, then its eighth article.
  bool OpenLargestArticle() {
    for (int i = 0; i < 3; ++i) {
      if (!TapAndWait("Down")) return false;
    }
    if (!TapAndWait("Return")) return false;
    for (int i = 0; i < 7; ++i) {
      if (!TapAndWait("Down")) return false;
    }
    return TapAndWait("Return");
  }

 private:
  testing::XvfbServer server_;
  std::optional<testing::WindowReader> reader_;
  std::optional<testing::KeyInjector> keys_;
  int log_read_ = -1;
  std::string pending_;
  long frames_ = 0;
  std::string audio_file_;
};

// Resident and peak resident memory of a process, in kB (VmRSS, VmHWM).
inline std::pair<long, long> ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long rss = 0, hwm = 0;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::stol(line.substr(6));
  }
  return {rss, hwm};
}

}  // namespace kvt8::bench
