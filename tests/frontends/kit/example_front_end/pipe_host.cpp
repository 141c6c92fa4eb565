/*
 * Runs the reader's clock, screen, keys and waiting on plain file descriptors. WaitForInput is the
 * centre: each round it polls, plays the sound that is due, then looks at the wake event before
 * standard input, so a wake leaves unread keys for the next call. System failures become
 * exceptions through Fail, which reads errno and so must directly follow the failed call.
 */
#include "frontends/kit/example_front_end/pipe_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace kvt8::example {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PipeHost::PipeHost(std::optional<std::string_view> screen_file) {
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) Fail("no event to wake the reader");
  if (!screen_file) return;
  const std::string path(*screen_file);
  screen_fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (screen_fd_ < 0) {
    // The destructor does not run when a constructor throws, so the event is closed here; errno is
    // kept because close may change it.
    const int error = errno;
    ::close(wake_fd_);
    errno = error;
    Fail("cannot open the screen file " + path);
  }
}

PipeHost::~PipeHost() {
  credits_.Finish();
  if (screen_fd_ >= 0) ::close(screen_fd_);
  ::close(wake_fd_);
}

platform::Nanoseconds PipeHost::Now() { return std::chrono::steady_clock::now() - origin_; }

void PipeHost::Present(const screen::TextScreen& screen) {
  // Nothing has been written at first, and an empty optional equals no screen, so the first one is
  // written.
  if (screen_fd_ < 0 || written_ == screen) return;
  const ssize_t n = ::pwrite(screen_fd_, screen.bytes.data(), screen.bytes.size(), 0);
  if (n != static_cast<ssize_t>(screen.bytes.size())) Fail("cannot write the screen file");
  written_ = screen;
}

bool PipeHost::WaitForInput(platform::ScanCodeSink& sink,
                            std::optional<platform::Nanoseconds> deadline) {
  for (;;) {
    std::optional<platform::Nanoseconds> until = deadline;
    if (const auto due = audio_.NextBufferDue()) until = until ? std::min(*until, *due) : *due;
    int timeout_ms = -1;
    if (until) {
      // Rounded up: 0.4 ms cut to 0 would make the loop spin until the deadline. A negative
      // timeout would wait for ever, hence the floor of 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Now());
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {input_open_ ? 0 : -1, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) Fail("cannot wait for input");
    audio_.PlayDue(Now());
    if ((fds[0].revents & POLLIN) != 0) {
      // Reading resets the event's count, so several wakes before this point end just one wait.
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t taken = ::read(wake_fd_, &count, sizeof count);
      return false;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      std::uint8_t bytes[64];
      const ssize_t n = ::read(0, bytes, sizeof bytes);
      if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) sink.DeliverScanCode(bytes[i]);
        return true;
      }
      if (n == 0 || errno != EINTR) {
        // Set before throwing, so that later waits pass -1, which poll ignores.
        input_open_ = false;
        throw platform::StopRequested{};
      }
    }
    if (deadline && Now() >= *deadline) return false;
  }
}

void PipeHost::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void PipeHost::WriteStandardOutput(std::span<const std::uint8_t> bytes) { credits_.Write(bytes); }

}  // namespace kvt8::example
