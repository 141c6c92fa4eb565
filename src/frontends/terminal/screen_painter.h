// The renderer's painting: one way of bringing the terminal from what it is known
// to show to the wanted looks, as bytes, using only what the terminal's
// capabilities allow. ScreenRenderer tries a few such ways (a plain diff, a scroll
// first, a clear first) and keeps the shortest. Internal to the renderer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frontends/kit/ansi_palette.h"
#include "frontends/kit/charset.h"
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
//
// Looks are in the colour mode's terms: on a terminal without colours, the
// attributes kit::MonochromeCell gives (a background of 7 is reverse video).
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
          const Looks& want, std::string& out);

  // SGR 0 before the next colours: the terminal's other attributes are not known.
  void ResetAttributes() { reset_pending_ = true; }

  // Clears the whole terminal, in `background` where it erases in colour. Resets
  // the scroll region first where it is not known.
  void Clear(int background);
  // The margin around the screen, on terminal rows [first, end).
  void PaintMargin(int first = 0, int end = -1);
  // Moves screen rows [first, last] by `shift` rows (up when positive) inside a
  // scroll region, which it sets unless it is set already and leaves set; the
  // rows that come in are erased in `background` (where the terminal erases in
  // colour). Pre: the capabilities allow scrolling.
  void Scroll(int first, int last, int shift, int background);
  // Writes every cell that differs.
  void Diff();

 private:
  Look Want(int row, int column) const {
    return want_[static_cast<std::size_t>(row * kColumns + column)];
  }
  Look& Has(int row, int column) {
    return k_.cells[static_cast<std::size_t>(row * kColumns + column)];
  }
  // The background to erase in so that erased cells are blanks in `wanted`
  // (`wanted` itself where the terminal erases in colour; plain video, 0, on a
  // terminal without colours, whose erasing always gives plain blanks once the
  // attributes are off), or -1 where erasing gives cells nobody knows.
  int EraseBackground(int wanted) const;
  bool ErasesTo(int background) const { return EraseBackground(background) == background; }
  bool VerticalMoveIsSafe(int from_row, int to_row) const;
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
  void SetRegion(int top, int bottom);
  std::optional<std::size_t> RewriteBytes(int row, int from, int to) const;
  void MoveTo(int row, int column);
  void MoveToTerminal(int row, int column);
  std::optional<std::string> HorizontalMove(int column) const;
  std::string MoveSequence(int row, int column) const;

  const Placement& p_;
  const Style& style_;
  const TerminalCapabilities& caps_;
  int margin_background_;  // the border as the pen's background for the margin
  // The blanks' background that looks like the margin (where EL may erase into
  // it), else -1.
  int margin_colour_;
  Known& k_;
  const Looks& want_;
  std::string& out_;
  bool reset_pending_ = false;
};

}  // namespace kvt8::terminal::painting
