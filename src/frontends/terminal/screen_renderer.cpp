#include "frontends/terminal/screen_renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace kvt8::terminal {
namespace {

using Look = ScreenRenderer::Look;
using Looks = ScreenRenderer::Looks;
using Known = ScreenRenderer::Known;

constexpr int kColumns = screen::kColumns;
constexpr std::uint8_t kBlank = 0x20;
// A cell erased in a bright colour (only the margin's border can be one): no
// screen cell looks like it.
constexpr Look kNoScreenCell = 0xFFFF;
// Scroll candidates tried per frame, best first by the rows they put right.
constexpr std::size_t kScrollCandidates = 3;

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::size_t NumberLength(int value) {
  return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
}

bool IsBlank(Look look) { return (look >> 8) == kBlank; }
int ForegroundOf(Look look) { return look & 0x0F; }
int BackgroundOf(Look look) { return (look >> 4) & 0x07; }
Look BlankIn(int background) {
  return background < 8 ? static_cast<Look>(kBlank << 8 | background << 4) : kNoScreenCell;
}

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
  } else if (foreground) {
    AppendNumber(out, StandardForegroundSgr(colour));
  } else {
    // Screen backgrounds are 0 to 7; a bright border takes the bright range.
    AppendNumber(out,
                 (colour & 8) != 0 ? 100 + AnsiColourOf(colour) : StandardBackgroundSgr(colour));
  }
}

// Writes one way of bringing the terminal from `known` to the wanted looks,
// updating `known` as the terminal would change.
class Painter {
 public:
  // `margin_colour`: the margin's colour where EL may erase into it (a screen
  // background, 0 to 7), -1 when it is bright.
  Painter(const Placement& placement, ColourMode mode, kit::Charset charset, int margin_colour,
          Known& known, const Looks& want, std::string& out)
      : p_(placement),
        mode_(mode),
        charset_(charset),
        margin_colour_(margin_colour),
        k_(known),
        want_(want),
        out_(out) {}

  // SGR 0 before the next colours: the terminal's other attributes are not known.
  void ResetAttributes() { reset_pending_ = true; }

  void Clear(int background) {
    SetColours(-1, background);
    out_ += "\x1b[2J";  // erases in the current background, the cursor stays
    std::fill(k_.cells.begin(), k_.cells.end(), BlankIn(background));
  }

  void PaintMargin(int border) {
    SetColours(-1, border);
    const int bottom = p_.top + p_.rows;
    for (int row = 0; row < p_.terminal_rows; ++row) {
      if (row < p_.top || row >= bottom) {
        MoveToTerminal(row, 0);
        out_ += "\x1b[2K";
        continue;
      }
      if (p_.left > 0) {
        MoveToTerminal(row, p_.left - 1);
        out_ += "\x1b[1K";  // from the line's start to the cursor
      }
      if (p_.HasRightMargin()) {
        MoveToTerminal(row, p_.left + kColumns);
        out_ += "\x1b[K";
      }
    }
  }

  // Moves screen rows [first, last] by `shift` rows (up when positive) inside a
  // scroll region; the rows that come in are erased in `background`.
  void Scroll(int first, int last, int shift, int background) {
    SetColours(-1, background);
    const bool whole_terminal = p_.top + first == 0 && p_.top + last == p_.terminal_rows - 1;
    if (!whole_terminal) {
      out_ += "\x1b[";
      AppendNumber(out_, p_.top + first + 1);
      out_ += ';';
      AppendNumber(out_, p_.top + last + 1);
      out_ += 'r';
    }
    const int count = shift > 0 ? shift : -shift;
    out_ += "\x1b[";
    if (count > 1) AppendNumber(out_, count);
    out_ += shift > 0 ? 'S' : 'T';
    if (!whole_terminal) out_ += "\x1b[r";
    // Setting or resetting the region homes the cursor on most terminals.
    k_.row = k_.column = -1;
    if (shift > 0) {
      for (int row = first; row <= last; ++row) {
        if (row + shift <= last)
          CopyRow(row + shift, row);
        else
          FillRow(row, BlankIn(background));
      }
    } else {
      for (int row = last; row >= first; --row) {
        if (row - count >= first)
          CopyRow(row - count, row);
        else
          FillRow(row, BlankIn(background));
      }
    }
  }

  void Diff() {
    for (int row = 0; row < p_.rows; ++row) DiffRow(row);
  }

 private:
  Look Want(int row, int column) const {
    return want_[static_cast<std::size_t>(row * kColumns + column)];
  }
  Look& Has(int row, int column) {
    return k_.cells[static_cast<std::size_t>(row * kColumns + column)];
  }
  void CopyRow(int from, int to) {
    std::memcpy(&Has(to, 0), &Has(from, 0), sizeof(Look) * kColumns);
  }
  void FillRow(int row, Look look) { std::fill_n(&Has(row, 0), kColumns, look); }

  // EL erases into the right margin, if there is one: only where it is that colour.
  bool ErasesToLineEndCleanly(int background) const {
    return !p_.HasRightMargin() || background == margin_colour_;
  }

  void DiffRow(int row) {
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

  // The blanks from `column` on (which differ there) in one background: as
  // spaces, ECH or EL, whichever is shortest with the move that follows. Returns
  // the first column not yet dealt with.
  int EraseBlanks(int row, int column) {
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
    const std::size_t ech =
        3 + (count > 1 ? NumberLength(count) : 0) + (next >= 0 ? ForwardCost(next - column) : 0);
    const bool el_possible = end == kColumns - 1 && ErasesToLineEndCleanly(background);
    const std::size_t el = 3;

    MoveTo(row, column);
    SetBlankColours(background, row, end + 1);
    if (el_possible && el <= spaces && el <= ech) {
      out_ += "\x1b[K";
      for (int c = column; c < kColumns; ++c) Has(row, c) = look;
      return kColumns;
    }
    if (ech < spaces) {
      out_ += "\x1b[";
      if (count > 1) AppendNumber(out_, count);
      out_ += 'X';
      for (int c = column; c <= last_differing; ++c) Has(row, c) = look;
      return last_differing + 1;
    }
    for (int c = column; c <= last_differing; ++c) PutGlyph(row, c, look);
    return last_differing + 1;
  }

  static std::size_t ForwardCost(int cells) {
    return cells <= 0 ? 0 : cells == 1 ? 3 : 3 + NumberLength(cells);
  }

  void PutGlyph(int row, int column, Look look) {
    kit::AppendGlyph(out_, static_cast<std::uint8_t>(look >> 8), charset_, k_.selected);
    Has(row, column) = look;
    // With autowrap off the cursor stays on the terminal's last column.
    const int next = p_.left + column + 1;
    k_.column = next < p_.terminal_columns ? next : -1;
  }

  // Colours for a blank: only the background shows. When the colours must be sent
  // anyway, the foreground of the next glyph in that background on the row goes
  // with them, which saves a second sequence there.
  void SetBlankColours(int background, int row, int from_column) {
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

  // `foreground` -1: any will do.
  void SetColours(int foreground, int background) {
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
      AppendColour(out_, mode_, foreground, true);
      k_.foreground = foreground;
    }
    if (background_changed) {
      if (foreground_changed) out_ += ';';
      AppendColour(out_, mode_, background, false);
      k_.background = background;
    }
    out_ += 'm';
  }

  void MoveTo(int row, int column) {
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
        can = look == Want(row, c) && look != kNoScreenCell &&
              k_.background == BackgroundOf(look) &&
              (IsBlank(look) || k_.foreground == ForegroundOf(look)) &&
              kit::GlyphFitsSet(code, charset_, k_.selected);
        cost += kit::GlyphBytes(code, charset_);
      }
      if (can && cost <= ForwardCost(column - from)) {
        for (int c = from; c < column; ++c) {
          kit::AppendGlyph(out_, static_cast<std::uint8_t>(Has(row, c) >> 8), charset_,
                           k_.selected);
        }
        k_.column = tcolumn;
        return;
      }
    }
    MoveToTerminal(trow, tcolumn);
  }

  void MoveToTerminal(int row, int column) {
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
        relative += "\x1b[";
        if (down != 1 && down != -1) AppendNumber(relative, down > 0 ? down : -down);
        relative += down > 0 ? 'B' : 'A';
      }
      if (k_.column != column) {
        std::string horizontal;
        if (column == 0) {
          horizontal = "\r";
        } else {
          horizontal = "\x1b[";  // CHA: absolute column
          AppendNumber(horizontal, column + 1);
          horizontal += 'G';
          if (k_.column >= 0) {
            const int right = column - k_.column;
            std::string step = "\x1b[";
            if (right != 1 && right != -1) AppendNumber(step, right > 0 ? right : -right);
            step += right > 0 ? 'C' : 'D';
            if (step.size() < horizontal.size()) horizontal = step;
          }
        }
        relative += horizontal;
      }
    }
    out_ += relative_possible && relative.size() < absolute.size() ? relative : absolute;
    k_.row = row;
    k_.column = column;
  }

  const Placement& p_;
  ColourMode mode_;
  kit::Charset charset_;
  int margin_colour_;
  Known& k_;
  const Looks& want_;
  std::string& out_;
  bool reset_pending_ = false;
};

struct ScrollCandidate {
  int first = 0, last = 0, shift = 0, gain = 0;
};

// Bands of rows that the wanted screen shows shifted from what the terminal has:
// for each shift, the longest run of rows that a scroll would put right.
std::vector<ScrollCandidate> FindScrolls(const Looks& has, const Looks& want, int rows) {
  auto row_equal = [](const Looks& a, int row_a, const Looks& b, int row_b) {
    return std::memcmp(&a[static_cast<std::size_t>(row_a * kColumns)],
                       &b[static_cast<std::size_t>(row_b * kColumns)],
                       sizeof(Look) * kColumns) == 0;
  };
  std::vector<bool> right(static_cast<std::size_t>(rows));
  bool any_wrong = false;
  for (int row = 0; row < rows; ++row) {
    right[static_cast<std::size_t>(row)] = row_equal(want, row, has, row);
    any_wrong = any_wrong || !right[static_cast<std::size_t>(row)];
  }
  std::vector<ScrollCandidate> found;
  if (!any_wrong) return found;
  for (int shift = -(rows - 1); shift < rows; ++shift) {
    if (shift == 0) continue;
    ScrollCandidate best;
    int run_start = -1, gain = 0;
    for (int row = 0; row <= rows; ++row) {
      const int source = row + shift;
      const bool matches =
          row < rows && source >= 0 && source < rows && row_equal(want, row, has, source);
      if (matches) {
        if (run_start < 0) run_start = row, gain = 0;
        if (!right[static_cast<std::size_t>(row)]) ++gain;
        continue;
      }
      if (run_start >= 0 && gain > best.gain) {
        // The region holds the run and the rows it moves from.
        const int last_row = row - 1;
        best = shift > 0 ? ScrollCandidate{run_start, last_row + shift, shift, gain}
                         : ScrollCandidate{run_start + shift, last_row, shift, gain};
      }
      run_start = -1;
    }
    if (best.gain > 0) found.push_back(best);
  }
  std::sort(found.begin(), found.end(),
            [](const ScrollCandidate& a, const ScrollCandidate& b) { return a.gain > b.gain; });
  if (found.size() > kScrollCandidates) found.resize(kScrollCandidates);
  return found;
}

// The background the most wanted blanks have, for erasing before they are drawn.
int CommonBackground(const Looks& want, int first_cell, int end_cell) {
  int counts[8] = {};
  for (int i = first_cell; i < end_cell; ++i) {
    const Look look = want[static_cast<std::size_t>(i)];
    if (IsBlank(look)) ++counts[BackgroundOf(look)];
  }
  return static_cast<int>(std::max_element(counts, counts + 8) - counts);
}

}  // namespace

std::optional<Placement> PlaceScreen(int terminal_rows, int terminal_columns) {
  if (terminal_rows == 0 && terminal_columns == 0) return Placement{};
  if (terminal_rows < screen::kRows - 1 || terminal_columns < screen::kColumns) return std::nullopt;
  Placement p;
  p.terminal_rows = terminal_rows;
  p.terminal_columns = terminal_columns;
  p.rows = terminal_rows == screen::kRows - 1 ? screen::kRows - 1 : screen::kRows;
  p.top = (terminal_rows - p.rows) / 2;
  p.left = (terminal_columns - screen::kColumns) / 2;
  return p;
}

ScreenRenderer::ScreenRenderer(ColourMode mode, kit::Charset charset)
    : mode_(mode), charset_(charset) {
  for (int code = 0; code < 256; ++code) {
    int lowest = code;
    if (charset_ == kit::Charset::kUtf8) {
      if (code == 0x00 || code == 0xFF) lowest = kBlank;
    } else {
      const kit::FallbackGlyph& g = kit::FallbackGlyphs()[static_cast<std::size_t>(code)];
      for (int other = 0; other < code; ++other) {
        const kit::FallbackGlyph& o = kit::FallbackGlyphs()[static_cast<std::size_t>(other)];
        if (o.character == g.character && o.line_drawing == g.line_drawing) {
          lowest = other;
          break;
        }
      }
      if (!g.line_drawing && g.character == ' ') lowest = kBlank;
    }
    canonical_[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(lowest);
  }
}

void ScreenRenderer::SetPlacement(const Placement& placement) {
  if (placement == placement_) return;
  placement_ = placement;
  Invalidate();
}

void ScreenRenderer::SetBorderColour(std::uint8_t colour) {
  const int border = colour & 0x0F;
  if (border == border_) return;
  border_ = border;
  margin_dirty_ = true;
}

void ScreenRenderer::Invalidate() {
  valid_ = false;
  margin_dirty_ = true;
  known_ = Known{};
}

ScreenRenderer::Looks ScreenRenderer::LooksOf(const screen::TextScreen& screen) const {
  Looks looks{};
  for (std::size_t i = 0; i < kCells; ++i) {
    const std::uint8_t code = canonical_[screen[2 * i]];
    std::uint8_t attribute = screen[2 * i + 1] & 0x7F;  // blink is never used and shows nothing
    if (code == kBlank) attribute &= 0x70;
    looks[i] = static_cast<Look>(code << 8 | attribute);
  }
  return looks;
}

bool ScreenRenderer::VisibleRowsEqual(const Looks& a, const Looks& b) const {
  return std::memcmp(a.data(), b.data(),
                     sizeof(Look) * static_cast<std::size_t>(placement_.rows * kColumns)) == 0;
}

void ScreenRenderer::Render(const screen::TextScreen& wanted, std::string& out) {
  const Looks want = LooksOf(wanted);
  const bool paint_margin = margin_dirty_ && placement_.HasMargin();
  if (valid_ && !paint_margin && VisibleRowsEqual(known_.cells, want)) return;
  const int margin_colour = border_ < 8 ? border_ : -1;

  std::string best;
  Known best_known;
  bool have_best = false;
  auto consider = [&](std::string& bytes, Known& known) {
    if (!have_best || bytes.size() < best.size()) {
      best.swap(bytes);
      best_known = known;
      have_best = true;
    }
  };

  if (valid_) {
    {
      Known known = known_;
      std::string bytes;
      Painter painter(placement_, mode_, charset_, margin_colour, known, want, bytes);
      if (paint_margin) painter.PaintMargin(border_);
      painter.Diff();
      consider(bytes, known);
    }
    for (const ScrollCandidate& s : FindScrolls(known_.cells, want, placement_.rows)) {
      Known known = known_;
      std::string bytes;
      Painter painter(placement_, mode_, charset_, margin_colour, known, want, bytes);
      if (paint_margin) painter.PaintMargin(border_);
      // The rows that come in are erased across the whole line: in the margin's
      // colour when there is a margin beside them.
      const int incoming_first = s.shift > 0 ? s.last - s.shift + 1 : s.first;
      const int incoming_end = s.shift > 0 ? s.last + 1 : s.first - s.shift;
      const int background =
          placement_.terminal_columns > kColumns
              ? border_
              : CommonBackground(want, incoming_first * kColumns, incoming_end * kColumns);
      painter.Scroll(s.first, s.last, s.shift, background);
      painter.Diff();
      consider(bytes, known);
    }
  }
  // Everything cleared first: the only way when the terminal's state is not known,
  // tried otherwise only when it may be shorter (it writes every glyph at least).
  std::size_t glyphs = 0;
  for (int i = 0; i < placement_.rows * kColumns; ++i)
    glyphs += IsBlank(want[static_cast<std::size_t>(i)]) ? 0 : 1;
  if (!have_best || best.size() > glyphs + 4) {
    Known known = valid_ ? known_ : Known{};
    std::string bytes;
    Painter painter(placement_, mode_, charset_, margin_colour, known, want, bytes);
    if (!valid_) painter.ResetAttributes();
    const int cells = placement_.rows * kColumns;
    painter.Clear(placement_.HasMargin() ? border_ : CommonBackground(want, 0, cells));
    painter.Diff();
    consider(bytes, known);
  }
  out += best;
  known_ = best_known;
  valid_ = true;
  margin_dirty_ = false;
}

}  // namespace kvt8::terminal
