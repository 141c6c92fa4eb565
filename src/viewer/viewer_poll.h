// One look at the key flags in the viewer's fixed order: Esc, Enter, grey Left,
// Up, Down, PgUp, PgDn, Home, End. The first flag found set decides, even when its
// action does not apply, so a held key keeps the keys after it from being seen.
#pragma once

#include <cstdint>

#include "viewer/key_states.h"
#include "viewer/line_index.h"

namespace kvt8::viewer {

struct PollDecision {
  enum class Kind { kPollAgain, kLeave, kScroll };
  Kind kind = Kind::kPollAgain;
  std::uint16_t top_line = 0;  // the new TopLine, for kScroll

  friend bool operator==(const PollDecision&, const PollDecision&) = default;
};

// All arithmetic and comparisons are unsigned 16-bit. PgDn and End never move
// TopLine to a line before FirstBodyLine: an article whose body is shorter than
// the window, but whose header lines make LastLine reach a page, stays put.
PollDecision Poll(const KeyStates& keys, const ArticleLines& lines, std::uint16_t top_line,
                  std::uint16_t first_body_line, std::uint16_t window_height);

}  // namespace kvt8::viewer
