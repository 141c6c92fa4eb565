/*
 * Chooses between 24-bit and the standard colours; the COLORTERM match is exact, so "TrueColor"
 * gets the standard sixteen.
 */
#include "frontends/terminal/palette.h"

#include <string_view>

namespace kvt8::terminal {

ColourMode ColourModeFromColorterm(const char* colorterm) {
  // Must come first: a string_view cannot be built from null.
  if (colorterm == nullptr) return ColourMode::kStandard16;
  const std::string_view value(colorterm);
  return value == "truecolor" || value == "24bit" ? ColourMode::kTrueColour
                                                  : ColourMode::kStandard16;
}

ColourMode ColourModeFor(int terminal_colours, const char* colorterm) {
  return terminal_colours >= 256 ? ColourModeFromColorterm(colorterm) : ColourMode::kStandard16;
}

}  // namespace kvt8::terminal
