#include "frontends/terminal/screen_painter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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

void Painter::Clear(int background) {
  // ESC [H ESC [J: home, then erase to the end of the display (home and ed, which
  // every terminal type has); in the current background where it erases in colour.
  if (caps_.background_colour_erase) SetColours(-1, background);
  out_ += "\x1b[H\x1b[J";
  k_.row = 0;
  k_.column = 0;
  std::fill(k_.cells.begin(), k_.cells.end(), Erased(background));
  // Without bce the margin was erased in the terminal's own colour: painted again.
  if (!caps_.background_colour_erase && p_.HasMargin()) PaintMargin();
}

void Painter::PaintMargin(int first, int end) {
  if (end < 0) end = p_.terminal_rows;
  SetColours(-1, border_);
  const bool erase = caps_.background_colour_erase && caps_.erase_to_line_end;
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
  if (caps_.background_colour_erase) SetColours(-1, background);
  const int region_top = p_.top + first, region_bottom = p_.top + last;
  const bool whole_terminal = region_top == 0 && region_bottom == p_.terminal_rows - 1;
  if (!whole_terminal) {
    out_ += "\x1b[";  // csr
    AppendNumber(out_, region_top + 1);
    out_ += ';';
    AppendNumber(out_, region_bottom + 1);
    out_ += 'r';
    // Setting the region homes the cursor on most terminals.
    k_.row = k_.column = -1;
  }
  const int count = shift > 0 ? shift : -shift;
  if (caps_.scroll_by_count) {
    out_ += "\x1b[";  // indn, rin
    if (count > 1) AppendNumber(out_, count);
    out_ += shift > 0 ? 'S' : 'T';
  } else {
    // ind at the region's bottom row, ri at its top.
    MoveToTerminal(shift > 0 ? region_bottom : region_top, 0);
    for (int i = 0; i < count; ++i) out_ += shift > 0 ? "\n" : "\x1bM";
  }
  if (!whole_terminal) out_ += "\x1b[r";
  // Resetting the region homes the cursor on most terminals.
  k_.row = k_.column = -1;
  const Look erased = Erased(background);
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
  // Without bce the margin beside the rows that came in is the terminal's colour.
  if (!caps_.background_colour_erase && p_.HasMargin()) {
    const int incoming_first = shift > 0 ? last - shift + 1 : first;
    PaintMargin(p_.top + incoming_first, p_.top + incoming_first + count);
  }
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
  const bool bce = caps_.background_colour_erase;
  const bool ech_possible = bce && caps_.erase_characters;
  const std::size_t ech =
      3 + (count > 1 ? NumberLength(count) : 0) + (next >= 0 ? ForwardCost(next - column) : 0);
  const bool el_possible =
      bce && caps_.erase_to_line_end && end == kColumns - 1 && ErasesToLineEndCleanly(background);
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
  if (k_.background == background && !reset_pending_) return;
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

// `foreground` -1: any will do. On an 8-colour terminal a bright foreground is
// bold (the one attribute that is ever on, so bold is on exactly while the
// foreground known is bright), and only SGR 0 turns bold off.
void Painter::SetColours(int foreground, int background) {
  const bool eight = style_.colours == ColourMode::kStandard16 && caps_.colours < 16;
  if (eight) {
    if (foreground >= 8 && !caps_.bold) foreground &= 7;
    if (foreground >= 0 && foreground < 8 && k_.foreground >= 8) reset_pending_ = true;
    background = std::max(background, 0) & 7;  // no bright backgrounds (the margin's border)
  }
  const bool foreground_changed =
      foreground >= 0 && (reset_pending_ || k_.foreground != foreground);
  const bool background_changed = reset_pending_ || k_.background != background;
  if (!foreground_changed && !background_changed) return;
  out_ += "\x1b[";
  if (reset_pending_) {
    out_ += "0;";
    k_.foreground = -1;
    reset_pending_ = false;
  }
  if (foreground_changed) {
    if (eight && foreground >= 8 && k_.foreground < 8) out_ += "1;";
    AppendColour(foreground, true);
    k_.foreground = foreground;
  }
  if (background_changed) {
    if (foreground_changed) out_ += ';';
    AppendColour(background, false);
    k_.background = background;
  }
  out_ += 'm';
}

// One colour of an SGR sequence: exact VGA RGB, or the nearest of the standard.
void Painter::AppendColour(int colour, bool foreground) {
  if (style_.colours == ColourMode::kTrueColour) {
    const Rgb& c = kVgaPalette[static_cast<std::size_t>(colour)];
    out_ += foreground ? "38;2;" : "48;2;";
    AppendNumber(out_, c.red);
    out_ += ';';
    AppendNumber(out_, c.green);
    out_ += ';';
    AppendNumber(out_, c.blue);
  } else if (foreground) {
    AppendNumber(out_, caps_.colours < 16 ? StandardForegroundSgr(colour & 7)
                                          : StandardForegroundSgr(colour));
  } else {
    // Screen backgrounds are 0 to 7; a bright border takes the bright range.
    AppendNumber(out_,
                 (colour & 8) != 0 ? 100 + AnsiColourOf(colour) : StandardBackgroundSgr(colour));
  }
}

void Painter::MoveTo(int row, int column) {
  const int trow = p_.top + row, tcolumn = p_.left + column;
  if (k_.row == trow && k_.column == tcolumn) return;
  // Along the row over cells that are right already: rewriting a few of them in
  // the current colours may be shorter than a move.
  if (k_.row == trow && k_.column >= p_.left && k_.column < tcolumn && tcolumn - k_.column <= 4) {
    const int from = k_.column - p_.left;
    std::size_t cost = 0;
    bool can = true;
    for (int c = from; can && c < column; ++c) {
      const Look look = Has(row, c);
      const auto code = static_cast<std::uint8_t>(look >> 8);
      can = look == Want(row, c) && look != kNoScreenCell && k_.background == BackgroundOf(look) &&
            (IsBlank(look) || k_.foreground == ForegroundOf(look)) &&
            kit::GlyphFitsSet(code, style_.charset, k_.selected);
      cost += kit::GlyphBytes(code, style_.charset);
    }
    if (can && cost <= ForwardCost(column - from)) {
      for (int c = from; c < column; ++c) {
        kit::AppendGlyph(out_, static_cast<std::uint8_t>(Has(row, c) >> 8), style_.charset,
                         k_.selected);
      }
      k_.column = tcolumn;
      return;
    }
  }
  MoveToTerminal(trow, tcolumn);
}

void Painter::MoveToTerminal(int row, int column) {
  if (k_.row == row && k_.column == column) return;
  std::string absolute = "\x1b[";  // CUP, 1-based; parts that are 1 may go
  if (row > 0 || column > 0) AppendNumber(absolute, row + 1);
  if (column > 0) {
    absolute += ';';
    AppendNumber(absolute, column + 1);
  }
  absolute += 'H';
  std::string relative;
  bool relative_possible = k_.row >= 0;
  if (relative_possible) {
    const int down = row - k_.row;
    if (down > 0 && down <= 2) {
      relative.append(static_cast<std::size_t>(down), '\n');  // no output processing: LF only
    } else if (down != 0) {
      relative_possible = caps_.relative_moves;
      relative += "\x1b[";
      if (down != 1 && down != -1) AppendNumber(relative, down > 0 ? down : -down);
      relative += down > 0 ? 'B' : 'A';
    }
    if (k_.column != column) {
      std::string horizontal;
      if (column == 0) {
        horizontal = "\r";
      } else {
        if (caps_.absolute_column) {
          horizontal = "\x1b[";  // CHA: absolute column
          AppendNumber(horizontal, column + 1);
          horizontal += 'G';
        }
        if (k_.column >= 0 && caps_.relative_moves) {
          const int right = column - k_.column;
          std::string step = "\x1b[";
          if (right != 1 && right != -1) AppendNumber(step, right > 0 ? right : -right);
          step += right > 0 ? 'C' : 'D';
          if (horizontal.empty() || step.size() < horizontal.size()) horizontal = step;
        }
        if (horizontal.empty()) relative_possible = false;
      }
      relative += horizontal;
    }
  }
  out_ += relative_possible && relative.size() < absolute.size() ? relative : absolute;
  k_.row = row;
  k_.column = column;
}

}  // namespace kvt8::terminal::painting
