#include "frontends/terminal/keyboard_protocol.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

namespace kvt8::terminal {

KeyboardMode ChooseKeyboardMode(const KeyParser::Replies& replies) {
  return replies.kitty_flags ? KeyboardMode::kKitty : KeyboardMode::kModifyOtherKeys;
}

KeyboardMode NegotiateKeyboardMode(TerminalDevice& device, KeyParser& parser, int interrupt_fd,
                                   const std::function<platform::Nanoseconds()>& now,
                                   std::vector<KeyEvent>& typed) {
  device.WriteKeyboardQuery();
  const platform::Nanoseconds give_up = now() + kKeyboardQueryTimeout;
  while (!parser.TerminalReplies().device_attributes) {
    const platform::Nanoseconds left = give_up - now();
    if (left <= platform::Nanoseconds(0)) break;
    pollfd fds[2] = {{device.Fd(), POLLIN, 0}, {interrupt_fd, POLLIN, 0}};
    const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int ready = ::poll(fds, 2, static_cast<int>(wait_ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) break;
    if ((fds[0].revents & POLLIN) == 0) break;  // hung up: the main loop finds out
    std::uint8_t chunk[512];
    const ssize_t n = ::read(device.Fd(), chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;
    parser.Feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)), now(), typed);
  }
  const KeyboardMode mode = ChooseKeyboardMode(parser.TerminalReplies());
  device.SetKeyboardMode(mode);
  return mode;
}

}  // namespace kvt8::terminal
