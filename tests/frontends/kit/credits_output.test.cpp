// The credits on their way to standard output, wherever it goes: a pipe, a
// terminal in either character set, a full disk, a pipe nobody reads any more.
#include "frontends/kit/credits_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "frontends/kit/standard_output.h"

namespace kvt8::kit {
namespace {

// "\r", a full block, a lower half block, "\n", "\r", "KV": a piece of the credits.
const std::vector<std::uint8_t> kCredits = {'\r', 0xDB, 0xDC, '\n', '\r', 'K', 'V'};

enum class Target { kPipe, kTerminal, kFullDisk, kPipeWithoutReader };

struct Case {
  const char* what;
  Target target;
  Charset charset;
  std::string written;  // everything standard output received, Finish included
  int error;
};

// Whatever can be read from `fd` without waiting.
std::string Drain(int fd) {
  std::string got;
  char buffer[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return got;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(CreditsOutput, AsTheyAreIntoAPipeConvertedOnATerminalErrorsKept) {
  const std::string utf8 = TextForTerminal(kCredits, Charset::kUtf8);
  const std::string line_drawing = TextForTerminal(kCredits, Charset::kLineDrawing);
  ASSERT_NE(utf8, line_drawing);
  const Case cases[] = {
      {"a pipe: byte for byte, no line break of ours", Target::kPipe, Charset::kUtf8,
       std::string(kCredits.begin(), kCredits.end()), 0},
      {"a UTF-8 terminal", Target::kTerminal, Charset::kUtf8, utf8 + "\r\n", 0},
      {"a terminal without UTF-8", Target::kTerminal, Charset::kLineDrawing, line_drawing + "\r\n",
       0},
      {"a full disk", Target::kFullDisk, Charset::kUtf8, "", ENOSPC},
      {"a reader that has gone: no failure", Target::kPipeWithoutReader, Charset::kUtf8, "", 0},
  };
  // As every front end has it: a write to a pipe without a reader fails instead.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    int read_fd = -1;
    int write_fd = -1;
    switch (c.target) {
      case Target::kPipe:
      case Target::kPipeWithoutReader: {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read_fd = fds[0];
        write_fd = fds[1];
        break;
      }
      case Target::kTerminal: {
        ASSERT_EQ(::openpty(&read_fd, &write_fd, nullptr, nullptr, nullptr), 0);
        termios raw{};
        ::tcgetattr(write_fd, &raw);
        ::cfmakeraw(&raw);  // the bytes as written, no line-end translation
        ::tcsetattr(write_fd, TCSANOW, &raw);
        break;
      }
      case Target::kFullDisk:
        write_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(write_fd, 0);
        break;
    }
    if (c.target == Target::kPipeWithoutReader) {
      ::close(read_fd);
      read_fd = -1;
    }
    CreditsOutput output(write_fd, c.charset);
    EXPECT_EQ(output.OnTerminal(), c.target == Target::kTerminal) << c.what;
    output.Write(kCredits);
    output.Finish();
    output.Finish();  // the line break comes once
    EXPECT_EQ(output.Error(), c.error) << c.what;
    if (read_fd >= 0) {
      EXPECT_EQ(Drain(read_fd), c.written) << c.what;
      ::close(read_fd);
    }
    ::close(write_fd);
  }
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace kvt8::kit
