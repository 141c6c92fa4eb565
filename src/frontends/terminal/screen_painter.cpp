#include "frontends/terminal/screen_painter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace kvt8::terminal::painting {
namespace {

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::size_t NumberLength(int value) {
  return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
}

}  // namespace

Painter::Painter(const Placement& placement, const Style& style, int border, Known& known,
                 const Looks& want, std::string& out)
    : p_(placement), style_(style), caps_(style.capabilities), k_(known), want_(want), out_(out) {
  if (style.colours == kit::ColourMode::kMonochrome) {
    margin_background_ = margin_colour_ = kit::MonochromeBackground(border);
  } else {
    margin_background_ = border;
    margin_colour_ = border < 8 ? border : -1;
  }
}

int Painter::EraseBackground(int wanted) const {
  if (style_.colours == kit::ColourMode::kMonochrome) return 0;
  return caps_.background_colour_erase ? wanted : -1;
}

void Painter::Clear(int background) {
  // Where the region is not known, it is set: on the program's scroll band where
  // it has one, else back to the whole terminal (ESC [r).
  if (k_.region_top < 0) {
    const ScrollBand& band = style_.scroll_band;
    if (!band.Empty() && band.last < p_.rows && caps_.CanScroll()) {
      SetRegion(p_.top + band.first, p_.top + band.last);
    } else {
      out_ += "\x1b[r";
      k_.region_top = 0;
      k_.region_bottom = p_.terminal_rows - 1;
    }
  }
  // ESC [H ESC [J: home, then erase to the end of the display (home and ed, which
  // every terminal type has); in the current background where it erases in colour.
  const int erase = EraseBackground(background);
  if (erase >= 0) SetColours(-1, erase);
  out_ += "\x1b[H\x1b[J";
  k_.row = 0;
  k_.column = 0;
  std::fill(k_.cells.begin(), k_.cells.end(), erase >= 0 ? BlankIn(erase) : kNoScreenCell);
  // Where the margin was erased in another colour than the border's: painted again.
  if (erase != margin_background_ && p_.HasMargin()) PaintMargin();
}

void Painter::PaintMargin(int first, int end) {
  if (end < 0) end = p_.terminal_rows;
  SetColours(-1, margin_background_);
  const bool erase = caps_.erase_to_line_end && ErasesTo(margin_background_);
  const int bottom = p_.top + p_.rows;
  for (int row = first; row < end; ++row) {
    if (row < p_.top || row >= bottom) {
      MoveToTerminal(row, 0);
      if (erase) {
        out_ += "\x1b[K";
      } else {
        PutSpaces(p_.terminal_columns);
      }
      continue;
    }
    if (p_.left > 0) {
      if (erase && caps_.erase_to_line_start) {
        MoveToTerminal(row, p_.left - 1);
        out_ += "\x1b[1K";  // from the line's start to the cursor
      } else {
        MoveToTerminal(row, 0);
        PutSpaces(p_.left);
      }
    }
    if (p_.HasRightMargin()) {
      MoveToTerminal(row, p_.left + kColumns);
      if (erase) {
        out_ += "\x1b[K";
      } else {
        PutSpaces(p_.terminal_columns - p_.left - kColumns);
      }
    }
  }
}

void Painter::Scroll(int first, int last, int shift, int background) {
  const int erase = EraseBackground(background);
  if (erase >= 0) SetColours(-1, erase);
  const int region_top = p_.top + first, region_bottom = p_.top + last;
  if (k_.region_top != region_top || k_.region_bottom != region_bottom)
    SetRegion(region_top, region_bottom);
  const int count = shift > 0 ? shift : -shift;
  if (caps_.scroll_by_count) {
    out_ += "\x1b[";  // indn, rin
    if (count > 1) AppendNumber(out_, count);
    out_ += shift > 0 ? 'S' : 'T';  // the cursor stays where it was
  } else {
    // ind at the region's bottom row, ri at its top: the cursor stays there.
    MoveToTerminal(shift > 0 ? region_bottom : region_top, 0);
    for (int i = 0; i < count; ++i) out_ += shift > 0 ? "\n" : "\x1bM";
  }
  const Look erased = erase >= 0 ? BlankIn(erase) : kNoScreenCell;
  if (shift > 0) {
    for (int row = first; row <= last; ++row) {
      if (row + shift <= last)
        CopyRow(row + shift, row);
      else
        FillRow(row, erased);
    }
  } else {
    for (int row = last; row >= first; --row) {
      if (row - count >= first)
        CopyRow(row - count, row);
      else
        FillRow(row, erased);
    }
  }
  // The margin beside the rows that came in, where they were erased in another
  // colour than the border's.
  if (erase != margin_background_ && p_.HasMargin()) {
    const int incoming_first = shift > 0 ? last - shift + 1 : first;
    PaintMargin(p_.top + incoming_first, p_.top + incoming_first + count);
  }
}

void Painter::SetRegion(int top, int bottom) {
  out_ += "\x1b[";  // csr
  if (top != 0 || bottom != p_.terminal_rows - 1) {
    AppendNumber(out_, top + 1);
    out_ += ';';
    AppendNumber(out_, bottom + 1);
  }
  out_ += 'r';
  k_.region_top = top;
  k_.region_bottom = bottom;
  // Setting the region homes the cursor on most terminals, not on all.
  k_.row = k_.column = -1;
}

void Painter::Diff() {
  for (int row = 0; row < p_.rows; ++row) DiffRow(row);
}

void Painter::CopyRow(int from, int to) {
  std::memcpy(&Has(to, 0), &Has(from, 0), sizeof(Look) * kColumns);
}

void Painter::FillRow(int row, Look look) { std::fill_n(&Has(row, 0), kColumns, look); }

// EL erases into the right margin, if there is one: only where it is that colour.
bool Painter::ErasesToLineEndCleanly(int background) const {
  return !p_.HasRightMargin() || background == margin_colour_;
}

void Painter::DiffRow(int row) {
  int column = 0;
  while (column < kColumns) {
    const Look look = Want(row, column);
    if (Has(row, column) == look) {
      ++column;
      continue;
    }
    if (!IsBlank(look)) {
      MoveTo(row, column);
      SetColours(ForegroundOf(look), BackgroundOf(look));
      PutGlyph(row, column, look);
      ++column;
      continue;
    }
    column = EraseBlanks(row, column);
  }
}

// The blanks from `column` on (which differ there) in one background: as spaces,
// ECH or EL, whichever is shortest with the move that follows (ECH and EL only
// where the terminal erases in the background colour). Returns the first column
// not yet dealt with.
int Painter::EraseBlanks(int row, int column) {
  const Look look = Want(row, column);
  const int background = BackgroundOf(look);
  int end = column;  // last blank of the run
  while (end + 1 < kColumns && Want(row, end + 1) == look) ++end;
  int last_differing = end;
  while (Has(row, last_differing) == look) --last_differing;
  int next = -1;  // the next differing cell after the run's changes
  for (int c = last_differing + 1; c < kColumns; ++c) {
    if (Has(row, c) != Want(row, c)) {
      next = c;
      break;
    }
  }
  const int count = last_differing - column + 1;
  const std::size_t spaces =
      static_cast<std::size_t>(count) + (next >= 0 ? ForwardCost(next - last_differing - 1) : 0);
  const bool erases = ErasesTo(background);
  const bool ech_possible = erases && caps_.erase_characters;
  const std::size_t ech =
      3 + (count > 1 ? NumberLength(count) : 0) + (next >= 0 ? ForwardCost(next - column) : 0);
  const bool el_possible = erases && caps_.erase_to_line_end && end == kColumns - 1 &&
                           ErasesToLineEndCleanly(background);
  const std::size_t el = 3;

  MoveTo(row, column);
  SetBlankColours(background, row, end + 1);
  if (el_possible && el <= spaces && (!ech_possible || el <= ech)) {
    out_ += "\x1b[K";
    for (int c = column; c < kColumns; ++c) Has(row, c) = look;
    return kColumns;
  }
  if (ech_possible && ech < spaces) {
    out_ += "\x1b[";
    if (count > 1) AppendNumber(out_, count);
    out_ += 'X';
    for (int c = column; c <= last_differing; ++c) Has(row, c) = look;
    return last_differing + 1;
  }
  for (int c = column; c <= last_differing; ++c) PutGlyph(row, c, look);
  return last_differing + 1;
}

// Bytes of a move `cells` to the right along the row.
std::size_t Painter::ForwardCost(int cells) const {
  if (cells <= 0) return 0;
  if (caps_.relative_moves) return cells == 1 ? 3 : 3 + NumberLength(cells);
  return 6;  // CUP, roughly
}

void Painter::PutGlyph(int row, int column, Look look) {
  kit::AppendGlyph(out_, static_cast<std::uint8_t>(look >> 8), style_.charset, k_.selected);
  Has(row, column) = look;
  // With autowrap off the cursor stays on the terminal's last column.
  const int next = p_.left + column + 1;
  k_.column = next < p_.terminal_columns ? next : -1;
}

// Spaces in the margin, from the cursor on (in the ASCII set: a space is a space in
// both character sets).
void Painter::PutSpaces(int count) {
  out_.append(static_cast<std::size_t>(count), ' ');
  const int next = k_.column + count;
  k_.column = k_.column >= 0 && next < p_.terminal_columns ? next : -1;
}

// Colours for a blank: only the background shows. When the colours must be sent
// anyway, the foreground of the next glyph in that background on the row goes with
// them, which saves a second sequence there.
void Painter::SetBlankColours(int background, int row, int from_column) {
  if (k_.pen.background == background && !reset_pending_) return;
  int foreground = -1;
  for (int c = from_column; c < kColumns; ++c) {
    const Look look = Want(row, c);
    if (BackgroundOf(look) != background) break;
    if (!IsBlank(look) && Has(row, c) != look) {
      foreground = ForegroundOf(look);
      break;
    }
  }
  SetColours(foreground, background);
}

// `foreground` -1: any will do.
void Painter::SetColours(int foreground, int background) {
  kit::AppendPenChange(out_, style_.colours, k_.pen, foreground, background, reset_pending_);
  reset_pending_ = false;
}

// Whether a relative move from one terminal row to another ends where it is
// meant to: LF scrolls at the region's bottom, and CUD and CUU stop at its edges
// when they start inside it.
bool Painter::VerticalMoveIsSafe(int from_row, int to_row) const {
  if (k_.region_top < 0) return false;
  if (to_row > from_row) return !(from_row <= k_.region_bottom && to_row > k_.region_bottom);
  return !(from_row >= k_.region_top && to_row < k_.region_top);
}

// The bytes of writing screen cells [from, to) of `row` again as they are, with
// the pen as it is; nullopt where one of them is not right yet, or would not show
// the same in the pen or the selected character set.
std::optional<std::size_t> Painter::RewriteBytes(int row, int from, int to) const {
  if (reset_pending_) return std::nullopt;
  std::size_t bytes = 0;
  for (int c = from; c < to; ++c) {
    const Look look = k_.cells[static_cast<std::size_t>(row * kColumns + c)];
    const auto code = static_cast<std::uint8_t>(look >> 8);
    const bool same = look == Want(row, c) && look != kNoScreenCell &&
                      k_.pen.background == BackgroundOf(look) &&
                      (IsBlank(look) || k_.pen.foreground == ForegroundOf(look)) &&
                      kit::GlyphFitsSet(code, style_.charset, k_.selected);
    if (!same) return std::nullopt;
    bytes += kit::GlyphBytes(code, style_.charset);
  }
  return bytes;
}

void Painter::MoveTo(int row, int column) {
  const int trow = p_.top + row, tcolumn = p_.left + column;
  if (k_.row == trow && k_.column == tcolumn) return;
  // A move may stop a few cells short, the cells up to the target written again as
  // they are: from the cursor's column (on its row, or straight above or below
  // it), or from the row's first column (CR), where that is shorter.
  constexpr int kMostRewritten = 5;
  std::string move = MoveSequence(trow, tcolumn);
  std::size_t best = move.size();
  int rewrite_from = column;
  auto consider = [&](int from) {
    if (from < 0 || from >= column || column - from > kMostRewritten) return;
    const std::optional<std::size_t> rewrite = RewriteBytes(row, from, column);
    if (!rewrite) return;
    std::string shorter = MoveSequence(trow, p_.left + from);
    if (shorter.size() + *rewrite < best) {
      best = shorter.size() + *rewrite;
      move.swap(shorter);
      rewrite_from = from;
    }
  };
  if (k_.column >= p_.left) consider(k_.column - p_.left);
  consider(0);
  out_ += move;
  for (int c = rewrite_from; c < column; ++c) {
    kit::AppendGlyph(out_, static_cast<std::uint8_t>(Has(row, c) >> 8), style_.charset,
                     k_.selected);
  }
  k_.row = trow;
  k_.column = tcolumn;
}

void Painter::MoveToTerminal(int row, int column) {
  if (k_.row == row && k_.column == column) return;
  out_ += MoveSequence(row, column);
  k_.row = row;
  k_.column = column;
}

// The shortest way along the row to terminal column `column` from the cursor's,
// which may not be known; nullopt where there is none.
std::optional<std::string> Painter::HorizontalMove(int column) const {
  if (k_.column == column) return std::string();
  if (column == 0) return std::string(1, '\r');
  // BS: one column left (never from the first column, where it stays).
  if (k_.column == column + 1) return std::string(1, '\b');
  std::optional<std::string> best;
  if (caps_.absolute_column) {
    best = "\x1b[";  // CHA: absolute column
    AppendNumber(*best, column + 1);
    *best += 'G';
  }
  if (k_.column >= 0 && caps_.relative_moves) {
    const int right = column - k_.column;
    std::string step = "\x1b[";  // CUF, CUB
    if (right != 1 && right != -1) AppendNumber(step, right > 0 ? right : -right);
    step += right > 0 ? 'C' : 'D';
    if (!best || step.size() < best->size()) best = step;
  }
  return best;
}

// The shortest move from the cursor to terminal cell (row, column): CUP, or a step
// up or down (LF, CUU, CUD; never across the scroll region's edges) or to the row
// (VPA), then along it.
std::string Painter::MoveSequence(int row, int column) const {
  std::string best = "\x1b[";  // CUP, 1-based; a row or column of 1 may go
  if (row > 0) AppendNumber(best, row + 1);
  if (column > 0) {
    best += ';';
    AppendNumber(best, column + 1);
  }
  best += 'H';
  if (k_.row < 0) return best;
  const std::optional<std::string> horizontal = HorizontalMove(column);
  if (!horizontal) return best;
  auto consider = [&](std::string vertical) {
    vertical += *horizontal;
    if (vertical.size() < best.size()) best.swap(vertical);
  };
  const int down = row - k_.row;
  if (down == 0) {
    consider("");
  } else if (VerticalMoveIsSafe(k_.row, row)) {
    // LF: no output processing, so LF only moves down.
    if (down > 0 && down <= 3) consider(std::string(static_cast<std::size_t>(down), '\n'));
    if (caps_.relative_moves) {
      std::string step = "\x1b[";
      if (down != 1 && down != -1) AppendNumber(step, down > 0 ? down : -down);
      step += down > 0 ? 'B' : 'A';
      consider(step);
    }
  }
  if (down != 0 && caps_.absolute_row) {
    std::string vpa = "\x1b[";  // VPA: absolute row, the column kept
    if (row > 0) AppendNumber(vpa, row + 1);
    vpa += 'd';
    consider(vpa);
  }
  return best;
}

}  // namespace kvt8::terminal::painting
