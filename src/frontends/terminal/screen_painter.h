// The renderer's painting: one way of bringing the terminal from what it is known
// to show to the wanted looks, as bytes, using only what the terminal's
// capabilities allow. ScreenRenderer tries a few such ways (a plain diff, a scroll
// first, a clear first) and keeps the shortest. Internal to the renderer.
#pragma once

#include <cstdint>
#include <string>

#include "frontends/kit/charset.h"
#include "frontends/terminal/palette.h"
#include "frontends/terminal/screen_renderer.h"
#include "frontends/terminal/terminal_capabilities.h"

namespace kvt8::terminal::painting {

using Look = ScreenRenderer::Look;
using Looks = ScreenRenderer::Looks;
using Known = ScreenRenderer::Known;

inline constexpr int kColumns = screen::kColumns;
inline constexpr std::uint8_t kBlank = 0x20;
// A cell no screen cell looks like: erased in a bright colour (only the margin's
// border can be one), or erased on a terminal without bce, in a colour nobody
// knows.
inline constexpr Look kNoScreenCell = 0xFFFF;

inline bool IsBlank(Look look) { return (look >> 8) == kBlank; }
inline int ForegroundOf(Look look) { return look & 0x0F; }
inline int BackgroundOf(Look look) { return (look >> 4) & 0x07; }
inline Look BlankIn(int background) {
  return background < 8 ? static_cast<Look>(kBlank << 8 | background << 4) : kNoScreenCell;
}

using Style = ScreenRenderer::Style;

// Writes one way of bringing the terminal from `known` to the wanted looks,
// updating `known` as the terminal would change.
class Painter {
 public:
  // `border`: the margin's colour, 0 to 15.
  Painter(const Placement& placement, const Style& style, int border, Known& known,
          const Looks& want, std::string& out)
      : p_(placement),
        style_(style),
        caps_(style.capabilities),
        border_(border),
        margin_colour_(border < 8 ? border : -1),
        k_(known),
        want_(want),
        out_(out) {}

  // SGR 0 before the next colours: the terminal's other attributes are not known.
  void ResetAttributes() { reset_pending_ = true; }

  // Clears the whole terminal, in `background` where it erases in colour.
  void Clear(int background);
  // The margin around the screen, on terminal rows [first, end).
  void PaintMargin(int first = 0, int end = -1);
  // Moves screen rows [first, last] by `shift` rows (up when positive) inside a
  // scroll region; the rows that come in are erased in `background` (where the
  // terminal erases in colour). Pre: the capabilities allow scrolling.
  void Scroll(int first, int last, int shift, int background);
  // Writes every cell that differs.
  void Diff();

  // How a cell erased in `background` looks afterwards.
  Look Erased(int background) const {
    return caps_.background_colour_erase ? BlankIn(background) : kNoScreenCell;
  }

 private:
  Look Want(int row, int column) const {
    return want_[static_cast<std::size_t>(row * kColumns + column)];
  }
  Look& Has(int row, int column) {
    return k_.cells[static_cast<std::size_t>(row * kColumns + column)];
  }
  void CopyRow(int from, int to);
  void FillRow(int row, Look look);
  bool ErasesToLineEndCleanly(int background) const;
  void DiffRow(int row);
  int EraseBlanks(int row, int column);
  std::size_t ForwardCost(int cells) const;
  void PutGlyph(int row, int column, Look look);
  void PutSpaces(int count);
  void SetBlankColours(int background, int row, int from_column);
  void SetColours(int foreground, int background);
  void AppendColour(int colour, bool foreground);
  void MoveTo(int row, int column);
  void MoveToTerminal(int row, int column);

  const Placement& p_;
  const Style& style_;
  const TerminalCapabilities& caps_;
  int border_;
  int margin_colour_;  // the border where EL may erase into the margin (0 to 7), else -1
  Known& k_;
  const Looks& want_;
  std::string& out_;
  bool reset_pending_ = false;
};

}  // namespace kvt8::terminal::painting
