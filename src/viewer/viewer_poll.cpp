/*
 * Turns the key flags and the scroll position into one decision: leave, scroll to a new top line,
 * or poll again. It changes no state itself; the caller stores the new top line, redraws and polls
 * again.
 */
#include "viewer/viewer_poll.h"

#include <algorithm>

namespace kvt8::viewer {
namespace {

std::uint16_t U16(int value) { return static_cast<std::uint16_t>(value); }

PollDecision Scroll(std::uint16_t top_line) { return {PollDecision::Kind::kScroll, top_line}; }

constexpr PollDecision kPollAgain{};
constexpr PollDecision kLeave{PollDecision::Kind::kLeave, 0};

}  // namespace

PollDecision Poll(const KeyStates& keys, const ArticleLines& lines, std::uint16_t top_line,
                  std::uint16_t first_body_line, std::uint16_t window_height) {
  namespace k = key_index;
  const std::uint16_t page = U16(window_height - 1);
  const std::uint16_t last_line = lines.LastLine();
  // Where a step to the last page lands, kept at the first body line or below it.
  const auto last_page = [&] { return std::max(U16(last_line - page), first_body_line); };

  if (keys.IsDown(k::kEsc) || keys.IsDown(k::kEnter) || keys.IsDown(k::kGreyLeft)) return kLeave;
  if (keys.IsDown(k::kGreyUp)) {
    return top_line > first_body_line ? Scroll(U16(top_line - 1)) : kPollAgain;
  }
  if (keys.IsDown(k::kGreyDown)) {
    return lines.LookupLine(U16(top_line + window_height)) ? Scroll(U16(top_line + 1)) : kPollAgain;
  }
  if (keys.IsDown(k::kGreyPgUp)) {
    // The first test keeps the subtraction from wrapping: 3 - 19 would give 65520 and pass the
    // second.
    return top_line >= page && U16(top_line - page) >= first_body_line
               ? Scroll(U16(top_line - page))
               : kPollAgain;
  }
  if (keys.IsDown(k::kGreyPgDn)) {
    return last_line >= page ? Scroll(std::min(U16(top_line + page), last_page())) : kPollAgain;
  }
  if (keys.IsDown(k::kGreyHome)) return Scroll(first_body_line);
  if (keys.IsDown(k::kGreyEnd)) return last_line >= page ? Scroll(last_page()) : kPollAgain;
  return kPollAgain;
}

}  // namespace kvt8::viewer
