#include "frontends/terminal/screen_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontends/terminal/screen_painter.h"

namespace kvt8::terminal {
namespace {

using painting::BlankIn;
using painting::IsBlank;
using painting::kColumns;
using painting::Painter;
using Look = ScreenRenderer::Look;
using Looks = ScreenRenderer::Looks;
using Known = ScreenRenderer::Known;

// Scroll candidates tried per frame, best first by the rows they put right.
constexpr std::size_t kScrollCandidates = 3;

// Rows first to last, both included, form the scroll region; a positive shift moves them up. The
// gain counts rows that are wrong now and right after the scroll.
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
  // Wanted row r is compared with shown row r + shift, so a positive shift means the content moved
  // up.
  for (int shift = -(rows - 1); shift < rows; ++shift) {
    if (shift == 0) continue;
    ScrollCandidate best;
    int run_start = -1, gain = 0;
    // The extra step at row == rows never matches, and so closes a run that reaches the last row.
    for (int row = 0; row <= rows; ++row) {
      const int source = row + shift;
      const bool matches =
          row < rows && source >= 0 && source < rows && row_equal(want, row, has, source);
      if (matches) {
        if (run_start < 0) run_start = row, gain = 0;
        // Rows that are right already extend the run but earn nothing, so a stretch of unchanged,
        // identical rows is no reason to scroll.
        if (!right[static_cast<std::size_t>(row)]) ++gain;
        continue;
      }
      if (run_start >= 0 && gain > best.gain) {
        // The region holds the run and the rows it moves from.
        const int last_row = row - 1;
        // Wanted rows 3 to 9 found 2 rows lower, at 5 to 11, give the region 3 to 11 with shift 2;
        // rows 5 to 11 found 2 rows higher give the same region with shift -2.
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
    if (IsBlank(look)) ++counts[painting::BackgroundOf(look)];
  }
  // A tie goes to the lowest colour, and a range without blanks gives 0.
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
  // An odd spare row or column falls to the bottom or right: 30 rows by 100 columns give top 2 and
  // left 10, with 3 rows left below.
  p.top = (terminal_rows - p.rows) / 2;
  p.left = (terminal_columns - screen::kColumns) / 2;
  return p;
}

ScreenRenderer::ScreenRenderer(kit::ColourMode mode, kit::Charset charset,
                               const TerminalCapabilities& capabilities)
    : style_{mode, charset, capabilities} {
  for (int code = 0; code < 256; ++code) {
    int lowest = code;
    if (charset == kit::Charset::kUtf8) {
      if (code == 0x00 || code == 0xFF) lowest = painting::kBlank;
    } else {
      const kit::FallbackGlyph& g = kit::FallbackGlyphs()[static_cast<std::size_t>(code)];
      for (int other = 0; other < code; ++other) {
        const kit::FallbackGlyph& o = kit::FallbackGlyphs()[static_cast<std::size_t>(other)];
        if (o.character == g.character && o.line_drawing == g.line_drawing) {
          lowest = other;
          break;
        }
      }
      if (!g.line_drawing && g.character == ' ') lowest = painting::kBlank;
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
  // The screen's own cells stay known, so valid_ is left alone.
  margin_dirty_ = true;
}

void ScreenRenderer::Invalidate() {
  valid_ = false;
  margin_dirty_ = true;
  known_ = Known{};
}

ScreenRenderer::Looks ScreenRenderer::LooksOf(const screen::TextScreen& screen) const {
  const bool monochrome = style_.colours == kit::ColourMode::kMonochrome;
  // What the terminal lacks of bold and reverse is left out of the looks, so that
  // cells that show alike are alike.
  std::uint8_t keep = 0x7F;  // blink is never used and shows nothing
  if ((monochrome || style_.colours == kit::ColourMode::kEightBold) && !style_.capabilities.bold)
    keep &= 0x77;
  if (monochrome && !style_.capabilities.reverse) keep &= 0x0F;
  Looks looks{};
  for (std::size_t i = 0; i < kCells; ++i) {
    std::uint8_t code = screen[2 * i];
    std::uint8_t attribute = screen[2 * i + 1] & 0x7F;
    if (monochrome) attribute = kit::MonochromeCell(code, attribute);
    code = canonical_[code];
    attribute &= keep;
    if (code == painting::kBlank) attribute &= 0x70;
    looks[i] = static_cast<Look>(code << 8 | attribute);
  }
  return looks;
}

bool ScreenRenderer::VisibleRowsEqual(const Looks& a, const Looks& b) const {
  // Looks are stored row by row, so comparing the front part leaves out a last row that the
  // placement hides; a change there alone sends nothing.
  return std::memcmp(a.data(), b.data(),
                     sizeof(Look) * static_cast<std::size_t>(placement_.rows * kColumns)) == 0;
}

void ScreenRenderer::Render(const screen::TextScreen& wanted, std::string& out) {
  const Looks want = LooksOf(wanted);
  const bool paint_margin = margin_dirty_ && placement_.HasMargin();
  if (valid_ && !paint_margin && VisibleRowsEqual(known_.cells, want)) return;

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
      Painter painter(placement_, style_, border_, known, want, bytes);
      if (paint_margin) painter.PaintMargin();
      painter.Diff();
      consider(bytes, known);
    }
    std::vector<ScrollCandidate> scrolls = style_.capabilities.CanScroll()
                                               ? FindScrolls(known_.cells, want, placement_.rows)
                                               : std::vector<ScrollCandidate>{};
    // The region set already, scrolled out whole: it erases its rows for a few
    // bytes, and stays set for the scrolls after (a jump through an article).
    const int region_first = known_.region_top - placement_.top;
    const int region_last = known_.region_bottom - placement_.top;
    if (style_.capabilities.CanScroll() && known_.region_top >= 0 && region_first >= 0 &&
        region_last < placement_.rows && region_first < region_last &&
        region_last - region_first + 1 < placement_.terminal_rows) {
      scrolls.push_back({region_first, region_last, region_last - region_first + 1, 0});
    }
    for (const ScrollCandidate& s : scrolls) {
      Known known = known_;
      std::string bytes;
      Painter painter(placement_, style_, border_, known, want, bytes);
      if (paint_margin) painter.PaintMargin();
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
  // tried otherwise only when it may be shorter (it writes every glyph at least,
  // every cell where erasing leaves no known colour).
  std::size_t glyphs = 0;
  for (int i = 0; i < placement_.rows * kColumns; ++i)
    glyphs +=
        IsBlank(want[static_cast<std::size_t>(i)]) && style_.capabilities.background_colour_erase
            ? 0
            : 1;
  if (!have_best || best.size() > glyphs + 4) {
    Known known = valid_ ? known_ : Known{};
    std::string bytes;
    Painter painter(placement_, style_, border_, known, want, bytes);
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
