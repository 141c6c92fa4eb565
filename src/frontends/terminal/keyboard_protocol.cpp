/*
 * Settles the keyboard mode at start-up by writing queries to the terminal and feeding its raw
 * answers to one parser used for both rounds. The parser's replies add up across rounds, so the
 * wait loop goes by a running total and the choice compares the first flags answer with the
 * second. A wait that ends early does not stop the negotiation, which goes on with the replies
 * parsed so far.
 */
#include "frontends/terminal/keyboard_protocol.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

namespace kvt8::terminal {
namespace {

constexpr std::uint32_t kEventTypesFlag = 2;

// Reads until `rounds` answers with the device attributes have come; false when
// the wait ended otherwise (timeout, signal, hang-up).
bool AwaitRounds(int rounds, TerminalDevice& device, KeyParser& parser, int interrupt_fd,
                 const std::function<platform::Nanoseconds()>& now, std::vector<KeyEvent>& typed) {
  // Fixed once per call, so interrupted polls and partial answers do not extend the wait.
  const platform::Nanoseconds give_up = now() + kKeyboardQueryTimeout;
  while (parser.TerminalReplies().device_attributes < rounds) {
    const platform::Nanoseconds left = give_up - now();
    if (left <= platform::Nanoseconds(0)) return false;
    pollfd fds[2] = {{device.Fd(), POLLIN, 0}, {interrupt_fd, POLLIN, 0}};
    // Rounded up: 0.4 ms left waits 1 ms, where rounding down would give poll a zero timeout and
    // end the wait early.
    const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int ready = ::poll(fds, 2, static_cast<int>(wait_ms));
    if (ready < 0 && errno == EINTR) continue;
    // The interrupt wins over terminal input that is ready too, which stays unread.
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    if ((fds[0].revents & POLLIN) == 0) return false;  // hung up: the main loop finds out
    std::uint8_t chunk[512];
    const ssize_t n = ::read(device.Fd(), chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    parser.Feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)), now(), typed);
  }
  return true;
}

}  // namespace

KeyboardMode ChooseKeyboardMode(const KeyParser::Replies& replies) {
  const auto& first = replies.kitty_flags[0];
  const auto& after_push = replies.kitty_flags[1];
  // Flags of 3 after the push give 3 & 2 = 2, so kitty; flags of 1 give 0, so modifyOtherKeys.
  if (first && after_push && (*after_push & kEventTypesFlag) != 0) return KeyboardMode::kKitty;
  return KeyboardMode::kModifyOtherKeys;
}

KeyboardMode NegotiateKeyboardMode(TerminalDevice& device, KeyParser& parser, int interrupt_fd,
                                   const std::function<platform::Nanoseconds()>& now,
                                   std::vector<KeyEvent>& typed) {
  device.WriteStartupQuery();
  AwaitRounds(1, device, parser, interrupt_fd, now, typed);
  for (const std::uint32_t mode : TerminalDevice::kReportedModes) {
    if (const auto state = parser.TerminalReplies().ModeState(mode))
      device.NoteReportedMode(mode, *state);
  }
  device.Enter();
  if (parser.TerminalReplies().kitty_flags[0]) {
    device.SetKeyboardMode(KeyboardMode::kKitty);
    device.WriteKeyboardQuery();
    // 2 is the total for both rounds, not two more answers.
    AwaitRounds(2, device, parser, interrupt_fd, now, typed);
  }
  const KeyboardMode mode = ChooseKeyboardMode(parser.TerminalReplies());
  device.SetKeyboardMode(mode);  // from the kitty flags, pops them first
  return mode;
}

}  // namespace kvt8::terminal
