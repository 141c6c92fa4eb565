/*
 * Plays a keyboard script against a virtual clock. Queued bytes carry absolute arrival times, and
 * WaitForInput jumps the clock to the next arrival or the deadline, whichever is earlier, then
 * hands the due bytes to the sink. Present counts frames until a delivery resets the count, while
 * WaitUntil totals the time skipped. Passing either bound goes through Runaway, whose stored
 * message makes StopIfRunaway throw from then on.
 */
#include "support/headless_host.h"

#include <utility>

#include "platform/pc_keys.h"

namespace kvt8::testing {

void HeadlessHost::QueueBytes(std::initializer_list<std::uint8_t> bytes,
                              platform::Nanoseconds after) {
  QueueBytes(std::vector<std::uint8_t>(bytes), after);
}

void HeadlessHost::QueueBytes(const std::vector<std::uint8_t>& bytes, platform::Nanoseconds after) {
  // One arrival time serves the whole group: after an event at 5 ms, a delay of 1 ms puts all
  // these bytes at 6 ms.
  platform::Nanoseconds at = (events_.empty() ? now_ : events_.back().at) + after;
  for (std::uint8_t b : bytes) events_.push_back({at, b});
}

void HeadlessHost::QueueKeyPress(std::uint8_t make_code, bool grey, platform::Nanoseconds after) {
  std::vector<std::uint8_t> bytes;
  if (grey) bytes.push_back(platform::scan::kGreyPrefix);
  bytes.push_back(make_code);
  QueueBytes(bytes, after);
  // Only the last byte changes, so a grey prefix is kept; with no delay, the release arrives
  // together with the press.
  bytes.back() = platform::scan::BreakOf(make_code);
  QueueBytes(bytes);
}

void HeadlessHost::Present(const screen::TextScreen& screen) {
  StopIfRunaway();
  shown_ = screen;
  // With a bound of 100, the 100th frame passes and the 101st throws.
  if (++frames_without_input_ > bounds_.frames_without_input) {
    Runaway("the program presented " + std::to_string(bounds_.frames_without_input) +
            " frames without a keyboard byte arriving: it loops instead of waiting for a key");
  }
}

bool HeadlessHost::WaitForInput(platform::ScanCodeSink& sink,
                                std::optional<platform::Nanoseconds> deadline) {
  StopIfRunaway();
  if (events_.empty()) {
    if (!deadline) throw ScriptExhausted();
    WaitUntil(*deadline);
    return false;
  }
  const platform::Nanoseconds next = events_.front().at;
  // On a tie the key wins over the deadline.
  if (deadline && *deadline < next) {
    WaitUntil(*deadline);
    return false;
  }
  WaitUntil(next);
  // Everything that has arrived by now, in order, like a burst of interrupts.
  frames_without_input_ = 0;
  while (!events_.empty() && events_.front().at <= now_) {
    const std::uint8_t byte = events_.front().byte;
    events_.pop_front();
    sink.DeliverScanCode(byte);
  }
  return true;
}

void HeadlessHost::WaitUntil(platform::Nanoseconds to) {
  // A deadline already past neither turns the clock back nor counts as waiting.
  if (to <= now_) return;
  waited_ += to - now_;
  now_ = to;
  if (waited_ > bounds_.waited) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(bounds_.waited);
    Runaway("the program's waits passed " + std::to_string(minutes.count()) +
            " minutes of virtual time: it never ends its session");
  }
}

void HeadlessHost::StopIfRunaway() {
  if (!runaway_.empty()) throw RunawaySession(runaway_);
}

void HeadlessHost::Runaway(std::string why) {
  runaway_ = "headless host: " + std::move(why);
  throw RunawaySession(runaway_);
}

void HeadlessHost::CursorShapeSet(std::uint8_t start_line, std::uint8_t end_line) {
  // Hidden if bit 5 is set or the start line lies below the end: 0x0D, 0x0C hides, 0x06, 0x07
  // shows.
  cursor_hidden_ = (start_line & 0x20) != 0 || (start_line & 0x1F) > (end_line & 0x1F);
}

void HeadlessHost::WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  stdout_.insert(stdout_.end(), bytes.begin(), bytes.end());
}

}  // namespace kvt8::testing
