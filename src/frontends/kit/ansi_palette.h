// How the sixteen colours of the PC text modes are written to an ANSI terminal
// (or to anything that reads its sequences, such as a recording of one): as SGR
// sequences in one of five ways, from none at all to the VGA's exact colours.
// Shared by every writer of ANSI text, which keeps its own cursor and character
// set; nothing here knows terminfo or a terminal device.
#pragma once

#include <cstdint>
#include <string>

#include "screen/vga_palette.h"

namespace kvt8::kit {

enum class ColourMode {
  // No colour at all: plain, bold and reverse video (MonochromeCell chooses).
  kMonochrome,
  // SGR 30 to 37 and 40 to 47; a bright foreground is bold of its dark colour, as
  // on a console that shows bold as bright.
  kEightBold,
  // The sixteen standard colours: 30 to 37 and 90 to 97, backgrounds 40 to 47 (a
  // bright one, only ever a border, 100 to 107). Their order differs from the
  // VGA's (VGA 1 is blue, ANSI 1 is red).
  kStandard16,
  // 38;5;n and 48;5;n: the nearest of xterm's fixed 256 colours to each VGA colour,
  // untouched by the terminal's own theme of the sixteen.
  kPalette256,
  // 38;2;r;g;b and 48;2;r;g;b: the VGA's own colours.
  kTrueColour,
};

using screen::kVgaPalette;
using screen::Rgb;

// The ANSI colour number (0 to 7) of a VGA colour's low three bits: black, blue,
// green, cyan, red, magenta, brown, light grey become ANSI 0, 4, 2, 6, 1, 5, 3, 7.
constexpr int AnsiColourOf(int vga_colour) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[vga_colour & 7];
}

// SGR parameter for a foreground colour 0 to 15 (30 to 37, bright 90 to 97).
constexpr int StandardForegroundSgr(int vga_colour) {
  return ((vga_colour & 8) != 0 ? 90 : 30) + AnsiColourOf(vga_colour);
}
// SGR parameter for a background colour 0 to 7 (40 to 47).
constexpr int StandardBackgroundSgr(int vga_colour) { return 40 + AnsiColourOf(vga_colour); }

// The index (16 to 255) of xterm's 256-colour palette nearest to a VGA colour 0 to
// 15: from the 6x6x6 cube or the grey ramp, never the themeable first sixteen.
int Palette256Of(int vga_colour);

// Reads the COLORTERM convention: "truecolor" or "24bit" advertise 24-bit colour
// (kTrueColour); anything else, or null (unset), gives kStandard16.
ColourMode ColourModeFromColorterm(const char* colorterm);

// A cell on a terminal without colours. Returns the attribute it is drawn with,
// one of 07h (plain), 0Fh (bold), 70h (reverse) and 7Fh (reverse bold), and sets
// `code` to a blank where the cell shows a single tone. The rule:
// - black, blue and cyan backgrounds (the screen and the menu boxes' grounds) stay
//   plain; every other (the highlight bar's red, the logo's grey and red) is
//   reverse, so the bar stands out from the items beside it in either box;
// - text and lines always show, bold where their colour is bright (9 to 15 but
//   bright blue), dark on a reverse ground;
// - the pictures' pixels (blocks and shades) take two tones: black, blue and
//   dark grey are dark, any other colour light, so a pixel in its ground's tone
//   is a blank: the logo's letters and its 8 keep their shapes, light on black,
//   with their dark shading inside;
// - a glyph in its own background's colour shows nothing: a blank.
std::uint8_t MonochromeCell(std::uint8_t& code, std::uint8_t attribute);
// A background colour 0 to 15 (a border) on such a terminal: 0 plain, 7 reverse.
int MonochromeBackground(int colour);

// The colours a writer knows the terminal has: as given to AppendPenChange in the
// same mode, -1 where not known.
struct Pen {
  int foreground = -1;
  int background = -1;
};

// Appends the SGR sequence that takes the terminal from `pen` to `foreground` (-1:
// any, for a blank) on `background` (0 to 15), and updates `pen`; nothing when the
// terminal has them already. `reset` starts with SGR 0 (the other attributes are
// not known). In kMonochrome the colours are MonochromeCell's: a foreground of 8
// or more is bold, a background other than 0 reverse. Only SGR 0 turns bold (and
// reverse) off, as on a VT100, so a change that drops one starts with it.
void AppendPenChange(std::string& out, ColourMode mode, Pen& pen, int foreground, int background,
                     bool reset = false);

}  // namespace kvt8::kit
