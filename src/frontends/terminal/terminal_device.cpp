#include "frontends/terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

namespace kvt8::terminal {
namespace {

// ESC [?1049h: alternate screen (saving the cursor); ESC [?25l: hide the cursor;
// ESC [?7l: no autowrap, so the last column never scrolls; ESC =: application keypad.
constexpr char kEnterModes[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=";
// ESC [0m: default colours; ESC ( B: the ASCII set (the screen may have left the
// line-drawing set selected); ESC >: numeric keypad; ESC [?7h: autowrap back;
// ESC [?1049l: main screen (restoring the cursor); ESC [?25h: show the cursor.
constexpr char kLeaveModes[] = "\x1b[0m\x1b(B\x1b>\x1b[?7h\x1b[?1049l\x1b[?25h";
// ESC [2J: clear; ESC [H: home.
constexpr char kClearAndHome[] = "\x1b[2J\x1b[H";

// CSI ? u: the kitty keyboard flags, if the terminal has them; CSI c: the primary
// device attributes.
constexpr char kKeyboardQuery[] = "\x1b[?u\x1b[c";
// Each keyboard mode's sequence on and off. The kitty protocol keeps a stack of
// flags for each screen: pushed on the alternate screen, popped before leaving it.
struct KeyboardModeBytes {
  std::string_view on;
  std::string_view off;
};
constexpr KeyboardModeBytes kKeyboardModes[] = {
    {"", ""},
    // CSI > 11 u: push flags 1 | 2 | 8; CSI < u: pop them.
    {"\x1b[>11u", "\x1b[<u"},
    // CSI > 4 ; 2 m: modifyOtherKeys 2; CSI ? 1036 h: meta sends escape. CSI > 4 m
    // and CSI ? 1036 l put both back.
    {"\x1b[>4;2m\x1b[?1036h", "\x1b[>4m\x1b[?1036l"},
};
const KeyboardModeBytes& BytesOf(KeyboardMode mode) {
  return kKeyboardModes[static_cast<int>(mode)];
}

// What a crash handler needs, in plain storage it may read at any moment.
volatile sig_atomic_t g_restore_fd = -1;
termios g_restore_modes{};
volatile sig_atomic_t g_restore_keyboard_mode = 0;  // a KeyboardMode

void Publish(int fd, const termios& modes) {
  g_restore_fd = -1;
  g_restore_modes = modes;
  g_restore_fd = fd;
}

}  // namespace

TerminalDevice::TerminalDevice(int fd) : fd_(fd) {
  if (fd_ < 0 || ::isatty(fd_) == 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw TerminalUnavailable("not a terminal");
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

TerminalDevice TerminalDevice::OpenControlling() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    throw TerminalUnavailable(std::string("no terminal to run on (/dev/tty: ") +
                              std::strerror(errno) + ")");
  }
  return TerminalDevice(fd);
}

TerminalDevice::TerminalDevice(TerminalDevice&& other) noexcept
    : fd_(other.fd_), saved_(other.saved_), saved_valid_(other.saved_valid_),
      active_(other.active_), keyboard_mode_(other.keyboard_mode_) {
  other.fd_ = -1;
  other.active_ = false;
}

TerminalDevice::~TerminalDevice() {
  if (fd_ < 0) return;
  Leave(Goodbye::kKeepScreen);
  ::close(fd_);
}

void TerminalDevice::Enter() {
  if (!active_ || !saved_valid_) {
    if (::tcgetattr(fd_, &saved_) == 0) saved_valid_ = true;
  }
  if (saved_valid_) {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
    Publish(fd_, saved_);
  }
  std::string bytes = kEnterModes;
  // Entered again without a Leave (a resume after SIGSTOP): whoever ran meanwhile
  // may have changed the keyboard flags, so ours are popped before the new push.
  if (active_ && keyboard_mode_ == KeyboardMode::kKitty) bytes += BytesOf(keyboard_mode_).off;
  bytes += BytesOf(keyboard_mode_).on;
  WriteAll(bytes.data(), bytes.size());
  active_ = true;
}

void TerminalDevice::WriteKeyboardQuery() { WriteAll(kKeyboardQuery, sizeof kKeyboardQuery - 1); }

void TerminalDevice::SetKeyboardMode(KeyboardMode mode) {
  if (mode == keyboard_mode_) return;
  std::string bytes(BytesOf(keyboard_mode_).off);
  bytes += BytesOf(mode).on;
  keyboard_mode_ = mode;
  g_restore_keyboard_mode = static_cast<sig_atomic_t>(mode);
  WriteAll(bytes.data(), bytes.size());
}

void TerminalDevice::Leave(Goodbye goodbye) {
  if (!active_) return;
  active_ = false;
  std::string bytes(BytesOf(keyboard_mode_).off);
  bytes += kLeaveModes;
  if (goodbye == Goodbye::kClearScreen) bytes += kClearAndHome;
  WriteAll(bytes.data(), bytes.size(), Patience::kWhileOpen);
  g_restore_fd = -1;
  // Keys typed ahead are sequences for the reader, no use to the shell: dropped.
  // (TCSANOW, never waiting for the output to drain: a stalled terminal must not
  // hold the program.)
  if (saved_valid_) {
    ::tcsetattr(fd_, TCSANOW, &saved_);
    ::tcflush(fd_, TCIFLUSH);
  }
}

TerminalDevice::Size TerminalDevice::QuerySize() const {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

void TerminalDevice::RestoreFromSignalHandler() noexcept {
  const int fd = g_restore_fd;
  if (fd < 0) return;
  g_restore_fd = -1;
  // A frame may have been cut off mid-sequence: CAN ends any sequence in progress.
  constexpr char kCancel[] = "\x18";
  [[maybe_unused]] ssize_t ignored = ::write(fd, kCancel, 1);
  const std::string_view keyboard_off = BytesOf(static_cast<KeyboardMode>(g_restore_keyboard_mode)).off;
  ignored = ::write(fd, keyboard_off.data(), keyboard_off.size());
  ignored = ::write(fd, kLeaveModes, sizeof kLeaveModes - 1);
  ::tcsetattr(fd, TCSANOW, &g_restore_modes);
}

void TerminalDevice::WriteAll(const char* bytes, std::size_t length, Patience patience) {
  // The fd is non-blocking: a full terminal is waited for with poll, briefly for
  // these few bytes, or until it hangs up for the bytes that give it back.
  constexpr int kBriefWaits = 20;
  constexpr int kBriefWaitMs = 50;
  std::size_t done = 0;
  int waits = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_, bytes + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
    pollfd p{fd_, POLLOUT, 0};
    if (patience == Patience::kBrief) {
      if (waits++ == kBriefWaits) return;
      ::poll(&p, 1, kBriefWaitMs);
    } else {
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    }
  }
}

}  // namespace kvt8::terminal
