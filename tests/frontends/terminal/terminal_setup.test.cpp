#include "frontends/terminal/terminal_setup.h"

#include <gtest/gtest.h>

#include "frontends/terminal/terminfo_capabilities.h"

namespace kvt8::terminal {
namespace {

using kit::ColourMode;

// The colours each terminal type gets, with and without COLORTERM and the user's
// choice.
TEST(TerminalSetup, ColoursFollowWhatTerminalsDoTodayAndTheUsersChoiceWins) {
  struct Case {
    const char* term;
    const char* colorterm;
    std::optional<ColourMode> chosen;
    ColourMode colours;
  } cases[] = {
      {"xterm-256color", nullptr, {}, ColourMode::kStandard16},
      {"xterm-256color", "truecolor", {}, ColourMode::kTrueColour},
      {"xterm-direct", "24bit", {}, ColourMode::kTrueColour},
      {"tmux-256color", "24bit", {}, ColourMode::kTrueColour},
      // Eight colours in the entry: the bright ones through 90-97 all the same.
      {"screen", nullptr, {}, ColourMode::kStandard16},
      {"xterm", nullptr, {}, ColourMode::kStandard16},
      // A multiplexer's 8-colour type inside a 24-bit terminal passes none on.
      {"screen", "truecolor", {}, ColourMode::kStandard16},
      {"linux-16color", "truecolor", {}, ColourMode::kStandard16},
      // Consoles that show bold as bright.
      {"linux", nullptr, {}, ColourMode::kEightBold},
      {"cons25", nullptr, {}, ColourMode::kEightBold},
      // No colours in the entry.
      {"vt100", nullptr, {}, ColourMode::kMonochrome},
      {"vt220", "truecolor", {}, ColourMode::kMonochrome},
      // No entry: the sixteen, and no 24-bit colour on COLORTERM's word alone.
      {"no-such-terminal", "truecolor", {}, ColourMode::kStandard16},
      {nullptr, nullptr, {}, ColourMode::kStandard16},
      // What the user chose, whatever the entry says.
      {"vt100", nullptr, ColourMode::kPalette256, ColourMode::kPalette256},
      {"screen", nullptr, ColourMode::kTrueColour, ColourMode::kTrueColour},
      {"linux", nullptr, ColourMode::kStandard16, ColourMode::kStandard16},
      {"xterm-256color", "truecolor", ColourMode::kStandard16, ColourMode::kStandard16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term != nullptr ? c.term : "(unset)") +
                 " COLORTERM=" + (c.colorterm != nullptr ? c.colorterm : "(unset)"));
    EXPECT_EQ(SetupFor(c.term, c.colorterm, c.chosen).colours, c.colours);
  }
  EXPECT_EQ(SetupFor("no-such-terminal", nullptr, {}).capabilities,
            TerminalCapabilities::XtermCompatible());
  EXPECT_EQ(SetupFor("screen", nullptr, {}).capabilities, *CapabilitiesFromTerminfo("screen"));
  EXPECT_FALSE(SetupFor("dumb", nullptr, {}).capabilities.cursor_addressing);
}

TEST(TerminalSetup, TheOptionWinsOverTheVariableAndOnlyKnownNamesCount) {
  for (const auto& [name, known] :
       {std::pair{"16", true}, std::pair{"256", true}, std::pair{"24bit", true},
        std::pair{"8", false}, std::pair{"truecolor", false}, std::pair{"", false},
        std::pair{"256 ", false}}) {
    EXPECT_EQ(IsColourModeName(name), known) << '"' << name << '"';
  }
  EXPECT_EQ(ChosenColours("256", "24bit"), ColourMode::kPalette256);
  EXPECT_EQ(ChosenColours(std::nullopt, "24bit"), ColourMode::kTrueColour);
  EXPECT_EQ(ChosenColours(std::nullopt, "16"), ColourMode::kStandard16);
  EXPECT_EQ(ChosenColours(std::nullopt, "lots"), std::nullopt);
  EXPECT_EQ(ChosenColours(std::nullopt, nullptr), std::nullopt);
}

}  // namespace
}  // namespace kvt8::terminal
