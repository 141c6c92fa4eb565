/*
 * Pins down how VGA colour numbers become SGR codes in each colour mode, down to the exact bytes.
 * The first tests check the lookups that take one value. The later ones run tables of cases
 * through functions that also change an argument: MonochromeCell may replace the character code,
 * and AppendPenChange updates the pen it compares against. Those cases therefore check both the
 * result and the changed argument.
 */
#include "frontends/kit/ansi_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kvt8::kit {
namespace {

TEST(AnsiPalette, VgaColoursMapToTheMatchingStandardSgrColours) {
  // VGA order: black, blue, green, cyan, red, magenta, brown, light grey, then bright.
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  // VGA has blue in the lowest bit and red in the third, SGR the other way round, so 1 and 4 swap,
  // as do 3 and 6: blue is 1 here but 34 and 44 there.
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(StandardForegroundSgr(colour), foreground[colour]) << colour;
  }
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_EQ(StandardBackgroundSgr(colour), background[colour]) << colour;
  }
}

TEST(AnsiPalette, VgaColoursTakeTheNearestOfXtermsFixed256) {
  // The cube's levels are 0, 95, 135, 175, 215, 255; the greys 8 + 10 n from 232.
  const int nearest[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  // Brown, 170,85,0, is closest to the cube levels 175,95,0 at indices 3,1,0, giving 16 + 36*3 +
  // 6*1 + 0 = 130. Light grey, 170 in each part, is nearer to grey 248 (8 + 10*16 = 168) than to
  // the cube's 175.
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(Palette256Of(colour), nearest[colour]);
}

TEST(AnsiPalette, TrueColourOnlyWhenAdvertised) {
  EXPECT_EQ(ColourModeFromColorterm("truecolor"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromColorterm("24bit"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromColorterm(nullptr), ColourMode::kStandard16);
  EXPECT_EQ(ColourModeFromColorterm(""), ColourMode::kStandard16);
  // Naming 256 colours does not select kPalette256; the answer is the same as for null.
  EXPECT_EQ(ColourModeFromColorterm("256color"), ColourMode::kStandard16);
}

// The program's own cells without colours: what each shows, and the one thing a
// rule by brightness alone gets wrong, the highlight bar beside the boxes' items.
TEST(AnsiPalette, MonochromeKeepsTheBarTheFramesTheLettersAndTheLogoApart) {
  struct Case {
    const char* what;
    std::uint8_t code, attribute;
    std::uint8_t shown_code, shown;  // 07 plain, 0F bold, 70 reverse, 7F reverse bold
  } cases[] = {
      {"main menu item", 'E', 0x3B, 'E', 0x0F},
      {"submenu item", 'E', 0x1B, 'E', 0x0F},
      {"highlight bar", 'E', 0x4F, 'E', 0x7F},
      {"highlight bar's blank", ' ', 0x4F, ' ', 0x70},
      {"main menu's frame", 0xC4, 0x3E, 0xC4, 0x0F},
      {"submenu's frame", 0xC4, 0x13, 0xC4, 0x07},
      {"viewer's highlighted letter", 'A', 0x0C, 'A', 0x0F},
      {"the letters after it", 'r', 0x04, 'r', 0x07},
      {"dark grey signature", 'a', 0x08, 'a', 0x07},
      {"logo's red block on black", 0xDB, 0x04, 0xDB, 0x07},
      {"logo's dark grey shade on black", 0xB1, 0x08, ' ', 0x07},
      {"logo's grey block on black", 0xDC, 0x07, 0xDC, 0x07},
      {"logo's white block on black", 0xDB, 0x0F, 0xDB, 0x0F},
      {"logo's white block on grey", 0xDB, 0x7F, ' ', 0x70},
      {"logo's light red shade on red", 0xB1, 0x4C, ' ', 0x70},
      {"logo's dark grey block on grey", 0xDF, 0x78, 0xDF, 0x70},
      {"grey on grey", 'x', 0x77, ' ', 0x70},
      {"black on black", 'x', 0x00, ' ', 0x07},
      {"a blank code", 0x00, 0x3B, ' ', 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because MonochromeCell takes the code by reference and may blank it: the dark grey
    // shade B1h on black comes back as a space with attribute 07.
    std::uint8_t code = c.code;
    EXPECT_EQ(MonochromeCell(code, c.attribute), c.shown);
    EXPECT_EQ(code, c.shown_code);
  }
  // The border: black plain, white (while an article loads) and red reverse.
  for (const auto& [border, shown] : {std::pair{0, 0}, std::pair{15, 7}, std::pair{7, 7},
                                      std::pair{4, 7}, std::pair{1, 0}, std::pair{11, 0}}) {
    // Bright cyan (11) stays plain while the darker red (4) reverses, so brightness alone does not
    // decide.
    EXPECT_EQ(MonochromeBackground(border), shown) << border;
  }
}

// The shortest change of colours, and SGR 0 wherever an attribute must go: without
// colours and with eight, bold and reverse only go with it.
TEST(AnsiPalette, PenChangesSendOnlyWhatDiffers) {
  struct Case {
    ColourMode mode;
    // A default pen matches no colour, so both parts are sent even for 4 on 0.
    Pen from;
    // A foreground of -1 means that any will do: from 15 on 4, asking for -1 on 4 sends nothing
    // and the pen keeps 15.
    int foreground, background;
    bool reset;
    // With eight colours, leaving bold takes SGR 0, which also clears the background. Going from
    // 15 on 0 to 7 on 0 therefore sends 40 again although the background is the same.
    const char* bytes;
    // What the terminal now shows, not always what was asked: with eight colours a background of
    // 15 is sent as 47 and kept as 7.
    Pen to;
  } cases[] = {
      {ColourMode::kStandard16, {}, 15, 4, true, "\x1b[0;97;41m", {15, 4}},
      {ColourMode::kStandard16, {15, 4}, 11, 3, false, "\x1b[96;46m", {11, 3}},
      {ColourMode::kStandard16, {15, 4}, -1, 4, false, "", {15, 4}},
      {ColourMode::kStandard16, {15, 4}, -1, 15, false, "\x1b[107m", {15, 15}},
      {ColourMode::kEightBold, {7, 0}, 15, 0, false, "\x1b[1;37m", {15, 0}},
      {ColourMode::kEightBold, {15, 0}, 7, 0, false, "\x1b[0;37;40m", {7, 0}},
      {ColourMode::kEightBold, {7, 0}, -1, 15, false, "\x1b[47m", {7, 7}},
      {ColourMode::kPalette256, {}, 4, 0, false, "\x1b[38;5;124;48;5;16m", {4, 0}},
      {ColourMode::kTrueColour, {7, 0}, 6, 0, false, "\x1b[38;2;170;85;0m", {6, 0}},
      {ColourMode::kMonochrome, {7, 0}, 15, 7, false, "\x1b[1;7m", {15, 7}},
      {ColourMode::kMonochrome, {15, 7}, 7, 0, false, "\x1b[m", {7, 0}},
      {ColourMode::kMonochrome, {15, 7}, 15, 0, false, "\x1b[0;1m", {15, 0}},
      {ColourMode::kMonochrome, {15, 7}, -1, 7, false, "", {15, 7}},
      {ColourMode::kMonochrome, {15, 0}, -1, 0, false, "", {15, 0}},
      {ColourMode::kMonochrome, {}, 7, 0, false, "\x1b[m", {7, 0}},
  };
  for (const Case& c : cases) {
    std::string out;
    Pen pen = c.from;
    AppendPenChange(out, c.mode, pen, c.foreground, c.background, c.reset);
    EXPECT_EQ(out, c.bytes) << static_cast<int>(c.mode) << ": " << c.foreground << " on "
                            << c.background;
    // The next change is worked out from this pen, so a wrong value here would leave out codes the
    // terminal still needs.
    EXPECT_EQ(pen.foreground, c.to.foreground) << out;
    EXPECT_EQ(pen.background, c.to.background) << out;
  }
}

}  // namespace
}  // namespace kvt8::kit
