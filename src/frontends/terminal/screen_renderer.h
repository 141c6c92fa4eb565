// Turns the program's text screen into terminal output, sending as few bytes as it
// can find for the change from what the terminal already shows: changed cells only,
// the cheapest cursor move between them, colour changes as differences from the
// last colours sent, runs of blanks erased (ECH, EL) where that is shorter than
// writing them, a band of rows that moved up or down scrolled inside a scroll region
// with only the rows that came in drawn, and a clear and full repaint where that is
// cheaper still. Blanks count as equal whatever their foreground colour, which
// nothing shows. It sends only what the terminal's capabilities (terminfo's, given
// by the caller) allow: without bce blanks are written as spaces, without scroll
// sequences moved rows are drawn again, with eight colours bright is bold. The
// choices of bytes are here; the painting itself is screen_painter.h.
//
// Pure: it appends bytes to a string and does no I/O, so tests can feed its output
// to a terminal emulator. What it writes assumes a terminal in the state
// TerminalDevice::Enter sets up: autowrap off, and no output processing, so that
// LF moves the cursor down alone (it is one of the moves it uses).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "frontends/kit/ansi_palette.h"
#include "frontends/kit/charset.h"
#include "frontends/terminal/terminal_capabilities.h"
#include "screen/text_screen.h"

namespace kvt8::terminal {

// Where the 80x25 screen lies on the terminal: its top-left cell, how many of its
// rows are shown (all 25, or 24 on a terminal of exactly 24 rows, where the last
// row is left out), and the terminal's size. Cells of the terminal around the
// screen are the margin, shown in the border colour.
struct Placement {
  int top = 0;
  int left = 0;
  int rows = screen::kRows;
  int terminal_rows = screen::kRows;
  int terminal_columns = screen::kColumns;

  bool HasMargin() const { return terminal_rows > rows || terminal_columns > screen::kColumns; }
  bool HasRightMargin() const { return left + screen::kColumns < terminal_columns; }
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The screen on a terminal of the given size, centred; nullopt when the terminal
// is too small to show it (fewer than 24 rows or 80 columns). A terminal that
// does not tell its size (0x0) is taken to be 80x25.
std::optional<Placement> PlaceScreen(int terminal_rows, int terminal_columns);

// A band of screen rows, first to last, that the program scrolls text in (an
// article's window); empty where it has none.
struct ScrollBand {
  int first = -1;
  int last = -1;

  bool Empty() const { return first < 0 || last <= first; }
  friend bool operator==(const ScrollBand&, const ScrollBand&) = default;
};

class ScreenRenderer {
 public:
  // `capabilities`: what the terminal can do; the renderer sends nothing else.
  explicit ScreenRenderer(kit::ColourMode mode, kit::Charset charset = kit::Charset::kUtf8,
                          const TerminalCapabilities& capabilities = TerminalCapabilities::Xterm());

  // Where the screen goes from now on. A change repaints everything next time.
  void SetPlacement(const Placement& placement);
  // The border colour (0 to 15): the colour of the margin. A change repaints
  // the margin next time.
  void SetBorderColour(std::uint8_t colour);

  // The rows the program scrolls its text in. The terminal's scroll region is kept
  // on them from the next clear on (the first frame's, a resize's), so that the
  // first scroll there costs no more than the next; elsewhere a region is harmless,
  // as no relative move crosses its edges. A band the placement does not show whole
  // is not used.
  void SetScrollBand(const ScrollBand& band) { style_.scroll_band = band; }

  // Forgets what the terminal shows (after a resize, a notice, a resume): the next
  // Render clears the terminal and draws every cell.
  void Invalidate();

  // Appends to `out` the bytes that make the terminal show `wanted` (the rows the
  // placement shows) and the margin, and from then on takes them as shown.
  // Appends nothing when the terminal already shows them.
  void Render(const screen::TextScreen& wanted, std::string& out);

  // A cell as the terminal shows it: the glyph (as the lowest code drawn the same
  // way) in the high byte, the colours in the low byte; a blank keeps only its
  // background.
  using Look = std::uint16_t;
  static constexpr std::size_t kCells = screen::kScreenBytes / 2;
  using Looks = std::array<Look, kCells>;

  // How it writes: the colours and character set, what the terminal can do, and
  // the rows its scroll region is kept on.
  struct Style {
    kit::ColourMode colours;
    kit::Charset charset;
    TerminalCapabilities capabilities;
    ScrollBand scroll_band{};
  };

  // What the renderer knows of the terminal.
  struct Known {
    Looks cells{};
    int row = -1;  // the cursor, in terminal coordinates; -1 when not known
    int column = -1;
    kit::Pen pen;  // the colours last sent (the margin's background may be bright)
    kit::SelectedSet selected = kit::SelectedSet::kUnknown;
    // The scroll region set, in terminal rows; -1 when not known. It stays set
    // between frames: the terminal's way out resets it.
    int region_top = -1;
    int region_bottom = -1;
  };

 private:
  Looks LooksOf(const screen::TextScreen& screen) const;
  bool VisibleRowsEqual(const Looks& a, const Looks& b) const;

  Style style_;
  std::array<std::uint8_t, 256> canonical_{};  // each code's lowest look-alike
  Placement placement_{};
  int border_ = 0;
  bool margin_dirty_ = true;
  bool valid_ = false;
  Known known_{};
};

}  // namespace kvt8::terminal
