/*
 * Pins how VGA colour numbers become SGR codes, and when 24-bit colour is chosen over the standard
 * 16, from the COLORTERM value alone or with the terminal type's colour count.
 */
#include "frontends/terminal/palette.h"

#include <gtest/gtest.h>

namespace kvt8::terminal {
namespace {

// VGA keeps blue in bit 0 and red in bit 2, SGR the reverse: 1 gives 34, 4 gives 31.
TEST(Palette, VgaColoursMapToTheMatchingStandardSgrColours) {
  // VGA order: black, blue, green, cyan, red, magenta, brown, light grey, then bright.
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  // Only eight, as attribute bit 7 is blink, which the renderer ignores.
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(StandardForegroundSgr(colour), foreground[colour]) << colour;
  }
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_EQ(StandardBackgroundSgr(colour), background[colour]) << colour;
  }
}

TEST(Palette, TrueColourOnlyWhenAdvertised) {
  EXPECT_EQ(ColourModeFromColorterm("truecolor"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromColorterm("24bit"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromColorterm(nullptr), ColourMode::kStandard16);
  EXPECT_EQ(ColourModeFromColorterm(""), ColourMode::kStandard16);
  EXPECT_EQ(ColourModeFromColorterm("256color"), ColourMode::kStandard16);
}

TEST(Palette, TwentyFourBitColourOnlyWhereTheTerminalTypeHasManyColours) {
  EXPECT_EQ(ColourModeFor(256, "truecolor"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFor(16777216, "24bit"), ColourMode::kTrueColour);
  // Many colours alone are not enough; COLORTERM must advertise too.
  EXPECT_EQ(ColourModeFor(256, nullptr), ColourMode::kStandard16);
  EXPECT_EQ(ColourModeFor(8, "truecolor"),
            ColourMode::kStandard16);  // TERM=screen inside a truecolour terminal
  // Between 16 and 256 no count is pinned.
  EXPECT_EQ(ColourModeFor(16, "truecolor"), ColourMode::kStandard16);
}

}  // namespace
}  // namespace kvt8::terminal
