// How the sixteen colours of the PC text modes reach a terminal: as the exact VGA
// palette in 24-bit SGR where the terminal says it can, otherwise as the sixteen
// standard SGR colours, whose order differs from the VGA's (VGA 1 is blue, ANSI 1
// is red); on a terminal of eight, the bright foregrounds as bold.
#pragma once

#include <array>
#include <cstdint>

#include "screen/vga_palette.h"

namespace kvt8::terminal {

enum class ColourMode { kStandard16, kTrueColour };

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

// Reads the COLORTERM convention: "truecolor" or "24bit" advertise 24-bit colour.
// `colorterm` may be null (the variable is unset).
ColourMode ColourModeFromColorterm(const char* colorterm);

// 24-bit colour where COLORTERM offers it and the terminal type has at least 256
// colours (a multiplexer's 8-colour type passes no 24-bit colour on); the standard
// colours otherwise.
ColourMode ColourModeFor(int terminal_colours, const char* colorterm);

}  // namespace kvt8::terminal
