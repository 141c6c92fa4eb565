/*
 * Checks how a terminal type's terminfo entry becomes a set of capabilities, and what stands in
 * when there is no entry. A table of types is looked up one by one and compared field by field;
 * the fallback and the lookup of single strings follow. The results depend on the terminfo
 * database installed where the test runs.
 */
#include "frontends/terminal/terminfo_capabilities.h"

#include <gtest/gtest.h>

namespace kvt8::terminal {
namespace {

// The entries of the terminal types the reader is used on, as Debian's terminfo
// has them, and the xterm-compatible set for a type it does not know.
TEST(TerminfoCapabilities, EachTypeGetsWhatItsEntryHas) {
  struct Case {
    const char* term;
    bool cursor_addressing, bce, ech, scroll_by_count, scroll_by_line;
    int colours;
  } cases[] = {
      {"xterm-256color", true, true, true, true, true, 256},
      {"screen", true, false, false, true, true, 8},
      {"tmux-256color", true, false, false, true, true, 256},
      {"linux", true, true, true, false, true, 8},
      {"vt100", true, false, false, false, true, 0},
      {"vt220", true, false, true, false, true, 0},
      {"dumb", false, false, false, false, false, 0},
      {"vt52", false, false, false, false, true, 0},  // its cup is ESC Y, not CSI H
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const auto capabilities = CapabilitiesFromTerminfo(c.term);
    // Ends the whole test if an entry is not found, since the lines below dereference the result.
    ASSERT_TRUE(capabilities);
    EXPECT_EQ(capabilities->cursor_addressing, c.cursor_addressing);
    EXPECT_EQ(capabilities->background_colour_erase, c.bce);
    EXPECT_EQ(capabilities->erase_characters, c.ech);
    EXPECT_EQ(capabilities->scroll_by_count, c.scroll_by_count);
    EXPECT_EQ(capabilities->scroll_by_line, c.scroll_by_line);
    EXPECT_EQ(capabilities->colours, c.colours);
    // Types without cursor addressing, here dumb and vt52, are not held to these four.
    if (c.cursor_addressing) {
      EXPECT_TRUE(capabilities->scroll_region && capabilities->erase_to_line_end &&
                  capabilities->bold && capabilities->reverse);
    }
  }
  EXPECT_EQ(*CapabilitiesFromTerminfo("xterm-256color"), TerminalCapabilities::Xterm());
  // The cast gives the list one element type; a bare nullptr among string literals would not
  // compile.
  for (const char* unknown : {"no-such-terminal", "", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(CapabilitiesFromTerminfo(unknown));
    EXPECT_EQ(CapabilitiesOrXtermCompatible(unknown), TerminalCapabilities::XtermCompatible());
  }
  EXPECT_TRUE(TerminalCapabilities::XtermCompatible().CanScroll());
  EXPECT_FALSE(TerminalCapabilities::XtermCompatible().background_colour_erase);
  // Matches the linux row above: scrolling by line but not by count.
  EXPECT_TRUE(TerminfoHasString("linux", "ri"));
  EXPECT_FALSE(TerminfoHasString("linux", "indn"));
}

}  // namespace
}  // namespace kvt8::terminal
