#include "frontends/terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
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
// line-drawing set selected); ESC [r: the whole screen as the scroll region (the
// renderer leaves its region set between frames). The modes follow, each as the
// terminal had it.
constexpr char kLeaveAttributes[] = "\x1b[0m\x1b(B\x1b[r";
// ESC [2J: clear; ESC [H: home.
constexpr char kClearAndHome[] = "\x1b[2J\x1b[H";

// CSI ? u: the kitty keyboard flags, if the terminal has them; CSI c: the primary
// device attributes.
constexpr char kKittyFlagsQuery[] = "\x1b[?u";
constexpr char kDeviceAttributesQuery[] = "\x1b[c";

// The reader's modes, in the order they are given back: the keypad, autowrap, the
// main screen (which restores the cursor's place), the cursor shown or not; and
// the state each goes back to where the terminal did not report it.
constexpr std::uint32_t kKeypadMode = 66;  // DECNKM: ESC = and ESC > set and reset it too
constexpr std::uint32_t kMetaSendsEscapeMode = 1036;
struct ModeDefault {
  std::uint32_t mode;
  bool set;
};
constexpr ModeDefault kScreenModesBack[] = {
    {kKeypadMode, false}, {7, true}, {1049, false}, {25, true}};
constexpr bool kMetaSendsEscapeDefault = false;

// Each keyboard mode's sequence on and off. The kitty protocol keeps a stack of
// flags for each screen: pushed on the alternate screen, popped before leaving it.
// xterm's: CSI > 4 ; 2 m, modifyOtherKeys 2, and CSI ? 1036 h, meta sends escape;
// CSI > 4 m puts the first back, meta-sends-escape goes back as it was.
struct KeyboardModeBytes {
  std::string_view on;
  std::string_view off;
};
constexpr KeyboardModeBytes kKeyboardModes[] = {
    {"", ""},
    // CSI > 11 u: push flags 1 | 2 | 8; CSI < u: pop them.
    {"\x1b[>11u", "\x1b[<u"},
    {"\x1b[>4;2m\x1b[?1036h", "\x1b[>4m"},
};
const KeyboardModeBytes& BytesOf(KeyboardMode mode) {
  return kKeyboardModes[static_cast<int>(mode)];
}

void AppendDecMode(std::string& out, std::uint32_t mode, bool set) {
  if (mode == kKeypadMode) {
    out += set ? "\x1b=" : "\x1b>";
    return;
  }
  out += "\x1b[?";
  out += std::to_string(mode);
  out += set ? 'h' : 'l';
}

// What a crash handler needs, in plain storage it may read at any moment: the fd,
// the terminal's own termios, and the bytes that give its modes back.
volatile sig_atomic_t g_restore_fd = -1;
termios g_restore_modes{};
constexpr std::size_t kLeaveBytesCapacity = 160;
char g_leave_bytes[kLeaveBytesCapacity];
volatile sig_atomic_t g_leave_length = 0;

// Writes all of `bytes` to the non-blocking `fd`, waiting a little for a terminal
// that is behind with a frame. Async-signal-safe.
void WriteFromSignalHandler(int fd, const char* bytes, std::size_t length) {
  constexpr int kWaits = 20;
  constexpr int kWaitMs = 50;
  int waits = 0;
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || waits++ == kWaits) return;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, kWaitMs);
  }
}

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
    : fd_(other.fd_),
      saved_(other.saved_),
      saved_valid_(other.saved_valid_),
      input_taken_(other.input_taken_),
      active_(other.active_),
      keyboard_mode_(other.keyboard_mode_),
      reported_(other.reported_) {
  other.fd_ = -1;
  other.input_taken_ = false;
  other.active_ = false;
}

TerminalDevice::~TerminalDevice() {
  if (fd_ < 0) return;
  Leave(Goodbye::kKeepScreen);
  ::close(fd_);
}

void TerminalDevice::TakeInput() {
  if (!input_taken_ || !saved_valid_) {
    if (::tcgetattr(fd_, &saved_) == 0) saved_valid_ = true;
  }
  if (saved_valid_) {
    termios raw = saved_;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
    Publish(fd_, saved_);
  }
  input_taken_ = true;
}

void TerminalDevice::Enter() {
  const bool was_active = active_;
  TakeInput();
  std::string bytes = kEnterModes;
  // Entered again without a Leave (a resume after SIGSTOP): whoever ran meanwhile
  // may have changed the keyboard flags, so ours are popped before the new push.
  if (was_active && keyboard_mode_ == KeyboardMode::kKitty) bytes += KeyboardOffBytes();
  bytes += BytesOf(keyboard_mode_).on;
  active_ = true;
  PublishLeaveBytes();
  WriteAll(bytes.data(), bytes.size());
}

void TerminalDevice::WriteKeyboardQuery() {
  std::string bytes = kKittyFlagsQuery;
  bytes += kDeviceAttributesQuery;
  WriteAll(bytes.data(), bytes.size());
}

void TerminalDevice::WriteStartupQuery() {
  std::string bytes = kKittyFlagsQuery;
  for (const std::uint32_t mode : kReportedModes) {
    bytes += "\x1b[?";  // DECRQM: CSI ? mode $ p
    bytes += std::to_string(mode);
    bytes += "$p";
  }
  bytes += kDeviceAttributesQuery;
  WriteAll(bytes.data(), bytes.size());
}

void TerminalDevice::NoteReportedMode(std::uint32_t mode, std::uint32_t state) {
  for (std::size_t i = 0; i < kReportedModes.size(); ++i) {
    if (kReportedModes[i] != mode) continue;
    if (state == 1 || state == 3)
      reported_[i] = true;
    else if (state == 2 || state == 4)
      reported_[i] = false;
    else
      reported_[i].reset();
  }
  PublishLeaveBytes();
}

void TerminalDevice::SetKeyboardMode(KeyboardMode mode) {
  if (mode == keyboard_mode_) return;
  std::string bytes = KeyboardOffBytes();
  bytes += BytesOf(mode).on;
  keyboard_mode_ = mode;
  PublishLeaveBytes();
  WriteAll(bytes.data(), bytes.size());
}

bool TerminalDevice::StateToGiveBack(std::uint32_t mode, bool default_set) const {
  for (std::size_t i = 0; i < kReportedModes.size(); ++i) {
    if (kReportedModes[i] == mode) return reported_[i].value_or(default_set);
  }
  return default_set;
}

std::string TerminalDevice::KeyboardOffBytes() const {
  std::string bytes(BytesOf(keyboard_mode_).off);
  if (keyboard_mode_ == KeyboardMode::kModifyOtherKeys) {
    AppendDecMode(bytes, kMetaSendsEscapeMode,
                  StateToGiveBack(kMetaSendsEscapeMode, kMetaSendsEscapeDefault));
  }
  return bytes;
}

std::string TerminalDevice::LeaveBytes() const {
  std::string bytes = KeyboardOffBytes();
  bytes += kLeaveAttributes;
  for (const ModeDefault& m : kScreenModesBack)
    AppendDecMode(bytes, m.mode, StateToGiveBack(m.mode, m.set));
  return bytes;
}

void TerminalDevice::PublishLeaveBytes() const {
  g_leave_length = 0;
  if (!active_) return;
  const std::string bytes = LeaveBytes();
  const std::size_t length = std::min(bytes.size(), kLeaveBytesCapacity);
  std::memcpy(g_leave_bytes, bytes.data(), length);
  g_leave_length = static_cast<sig_atomic_t>(length);
}

void TerminalDevice::Leave(Goodbye goodbye) {
  if (!input_taken_) return;
  if (active_) {
    std::string bytes = LeaveBytes();
    if (goodbye == Goodbye::kClearScreen) bytes += kClearAndHome;
    WriteAll(bytes.data(), bytes.size(), Patience::kWhileOpen);
  }
  input_taken_ = false;
  active_ = false;
  g_restore_fd = -1;
  g_leave_length = 0;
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
  const auto length = static_cast<std::size_t>(g_leave_length);
  if (length > 0) {
    // A frame may have been cut off mid-sequence: CAN ends any sequence in progress.
    constexpr char kCancel[] = "\x18";
    WriteFromSignalHandler(fd, kCancel, 1);
    WriteFromSignalHandler(fd, g_leave_bytes, length);
  }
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
