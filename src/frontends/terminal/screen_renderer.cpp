#include "frontends/terminal/screen_renderer.h"

#include <charconv>

#include "frontends/terminal/cp437.h"

namespace kvt8::terminal {
namespace {

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The cheaper of the two ways along a row is used; a forward move costs this much.
std::size_t ForwardMoveCost(int cells) { return cells == 1 ? 3 : (cells < 10 ? 4 : 5); }

// One colour of an SGR sequence: exact VGA RGB, or the nearest of the 16 standard.
void AppendColour(std::string& out, ColourMode mode, int colour, bool foreground) {
  if (mode == ColourMode::kTrueColour) {
    const Rgb& c = kVgaPalette[static_cast<std::size_t>(colour)];
    out += foreground ? "38;2;" : "48;2;";
    AppendNumber(out, c.red);
    out += ';';
    AppendNumber(out, c.green);
    out += ';';
    AppendNumber(out, c.blue);
  } else {
    AppendNumber(out, foreground ? StandardForegroundSgr(colour) : StandardBackgroundSgr(colour));
  }
}

}  // namespace

void ScreenRenderer::Invalidate() {
  valid_ = false;
  cursor_row_ = -1;
  cursor_column_ = -1;
  attribute_ = -1;
}

void ScreenRenderer::Render(const screen::TextScreen& wanted, std::string& out) {
  if (Shows(wanted)) return;
  if (!valid_) {
    out += "\x1b[0m\x1b[2J";  // SGR reset, erase display: start from a known state
    attribute_ = -1;
  }
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      const screen::ScreenOffset offset = screen::OffsetOf(row, column);
      const std::uint8_t character = wanted[offset];
      const std::uint8_t attribute = Visible(wanted[offset + 1u]);
      if (valid_ && shown_[offset] == character && Visible(shown_[offset + 1u]) == attribute) {
        continue;
      }
      MoveTo(row, column, wanted, out);
      SetAttribute(attribute, out);
      AppendGlyph(out, character);
      // With autowrap off the cursor stays on the last column: position unknown.
      cursor_column_ = column + 1 < screen::kColumns ? column + 1 : -1;
    }
  }
  shown_ = wanted;
  valid_ = true;
}

void ScreenRenderer::MoveTo(int row, int column, const screen::TextScreen& wanted,
                            std::string& out) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  if (cursor_row_ == row && cursor_column_ >= 0 && cursor_column_ < column) {
    // Along the row: rewriting a short run of unchanged cells in the current colours
    // is often shorter than a cursor move over them.
    const int gap = column - cursor_column_;
    std::size_t rewrite_cost = 0;
    bool can_rewrite = gap <= 4;
    for (int c = cursor_column_; can_rewrite && c < column; ++c) {
      const screen::ScreenOffset offset = screen::OffsetOf(row, c);
      can_rewrite = Visible(wanted[offset + 1u]) == attribute_;
      rewrite_cost += kCp437Utf8[wanted[offset]].length;
    }
    if (can_rewrite && rewrite_cost <= ForwardMoveCost(gap)) {
      for (int c = cursor_column_; c < column; ++c) AppendGlyph(out, wanted[screen::OffsetOf(row, c)]);
    } else {
      out += "\x1b[";  // CUF: cursor forward
      if (gap > 1) AppendNumber(out, gap);
      out += 'C';
    }
  } else {
    out += "\x1b[";  // CUP: cursor position, 1-based, omitted parts default to 1
    if (row > 0 || column > 0) AppendNumber(out, row + 1);
    if (column > 0) {
      out += ';';
      AppendNumber(out, column + 1);
    }
    out += 'H';
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void ScreenRenderer::SetAttribute(std::uint8_t attribute, std::string& out) {
  if (attribute_ == attribute) return;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool foreground_changed = attribute_ < 0 || (attribute_ & 0x0F) != foreground;
  const bool background_changed = attribute_ < 0 || ((attribute_ >> 4) & 0x07) != background;
  out += "\x1b[";  // SGR with only the colours that change
  if (foreground_changed) {
    AppendColour(out, mode_, foreground, true);
  }
  if (background_changed) {
    if (foreground_changed) out += ';';
    AppendColour(out, mode_, background, false);
  }
  out += 'm';
  attribute_ = attribute;
}

}  // namespace kvt8::terminal
