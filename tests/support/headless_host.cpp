/*
 * Replays a queue of timed keyboard bytes against a virtual clock and keeps what the program
 * outputs. Queued events hold absolute times, and WaitForInput jumps the clock to the next event
 * or the deadline, whichever comes first.
 */
#include "support/headless_host.h"

#include "platform/pc_keys.h"

namespace kvt8::testing {

void HeadlessHost::QueueBytes(std::initializer_list<std::uint8_t> bytes,
                              platform::Nanoseconds after) {
  QueueBytes(std::vector<std::uint8_t>(bytes), after);
}

void HeadlessHost::QueueBytes(const std::vector<std::uint8_t>& bytes, platform::Nanoseconds after) {
  // Delays chain: from time 0, delays of 5 and then 3 arrive at 5 and 8.
  platform::Nanoseconds at = (events_.empty() ? now_ : events_.back().at) + after;
  for (std::uint8_t b : bytes) events_.push_back({at, b});
}

void HeadlessHost::QueueKeyPress(std::uint8_t make_code, bool grey, platform::Nanoseconds after) {
  std::vector<std::uint8_t> bytes;
  if (grey) bytes.push_back(platform::scan::kGreyPrefix);
  bytes.push_back(make_code);
  QueueBytes(bytes, after);
  // Only the last byte changes, so a grey key's prefix is sent again before the break code.
  bytes.back() = platform::scan::BreakOf(make_code);
  QueueBytes(bytes);
}

void HeadlessHost::Present(const screen::TextScreen& screen) { shown_ = screen; }

bool HeadlessHost::WaitForInput(platform::ScanCodeSink& sink,
                                std::optional<platform::Nanoseconds> deadline) {
  if (events_.empty()) {
    // With no deadline and no events, nothing could end this wait.
    if (!deadline) throw ScriptExhausted();
    if (*deadline > now_) now_ = *deadline;
    return false;
  }
  const platform::Nanoseconds next = events_.front().at;
  // On a tie the input wins; a past deadline never turns the clock back.
  if (deadline && *deadline < next) {
    if (*deadline > now_) now_ = *deadline;
    return false;
  }
  if (next > now_) now_ = next;
  // Everything that has arrived by now, in order, like a burst of interrupts.
  while (!events_.empty() && events_.front().at <= now_) {
    const std::uint8_t byte = events_.front().byte;
    events_.pop_front();
    sink.DeliverScanCode(byte);
  }
  return true;
}

void HeadlessHost::CursorShapeSet(std::uint8_t start_line, std::uint8_t end_line) {
  // Hidden by bit 5 of the start line, or by a start past the end, such as 7 and 6.
  cursor_hidden_ = (start_line & 0x20) != 0 || (start_line & 0x1F) > (end_line & 0x1F);
}

void HeadlessHost::WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  stdout_.insert(stdout_.end(), bytes.begin(), bytes.end());
}

}  // namespace kvt8::testing
