// kvt8 on the terminal types its users have that say less than xterm-256color, on a
// pty behind libvterm: one that cannot place the cursor (dumb), one without colours
// (vt100), and one with no terminfo entry on the host; and the colours the user
// chooses over what the type says.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/pty_terminal.h"
#include "support/reader_program.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::PtyProgram;
using testing::PtyTerminal;

constexpr milliseconds kPatience{5000};

PtyProgram ReaderOn(const char* term, std::vector<std::string> arguments = {}) {
  PtyProgram p = testing::ReaderProgram(std::move(arguments));
  for (auto& [name, value] : p.environment) {
    if (name == "TERM") value = term;
  }
  p.unset_environment.push_back("KVT8_COLORS");
  return p;
}

bool ScreenHasText(PtyTerminal& t, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (t.Screen().Text(row, 0, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

// The parameters of every SGR sequence in `output`, one list per sequence.
std::vector<std::vector<int>> SgrSequences(std::string_view output) {
  std::vector<std::vector<int>> found;
  for (std::size_t at = output.find("\x1b["); at != std::string_view::npos;
       at = output.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < output.size() &&
           (output[end] == ';' || (output[end] >= '0' && output[end] <= '9')))
      ++end;
    if (end >= output.size() || output[end] != 'm') continue;
    std::vector<int> values{0};
    for (std::size_t i = at + 2; i < end; ++i) {
      if (output[i] == ';')
        values.push_back(0);
      else
        values.back() = values.back() * 10 + (output[i] - '0');
    }
    found.push_back(values);
  }
  return found;
}

bool IsColourParameter(int v) {
  return (v >= 30 && v <= 49) || (v >= 90 && v <= 97) || (v >= 100 && v <= 107);
}

TEST(Kvt8OnADumbTerminal, SaysWhatItNeedsOnOneLineAndEndsWith71BeforeTouchingIt) {
  PtyTerminal t(ReaderOn("dumb"));
  const auto status = t.WaitExit(kPatience);
  ASSERT_TRUE(status.has_value());
  t.Drain();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 71) << "status " << *status;
  const std::string& output = t.Output();
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "the terminal was touched: " << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find("kvt8: "), std::string::npos) << output;
  EXPECT_NE(output.find("a terminal that can place the cursor"), std::string::npos) << output;
}

// No colour at all; the highlight bar in reverse video beside items that are not,
// in the main menu and in a submenu, and the logo's solid parts in reverse.
TEST(Kvt8OnATerminalWithoutColours, SendsNoColourAndShowsTheBarInReverse) {
  PtyTerminal t(ReaderOn("vt100"));
  auto bar_on = [&](int row, int first, int last) {
    for (int column = first; column <= last; ++column) {
      if (!t.Screen().At(row, column).reverse) return false;
    }
    return !t.Screen().At(row + 1, first + 1).reverse;
  };
  ASSERT_TRUE(t.WaitFor([&] { return bar_on(1, 2, 23); }, kPatience)) << "no bar in reverse";
  EXPECT_NE(t.Screen().Text(1, 2, 12).find("Editorials"), std::string::npos);
  EXPECT_TRUE(t.Screen().At(2, 3).bold) << "the items are bold, the bright colour they have";
  EXPECT_FALSE(t.Screen().At(2, 3).reverse);
  t.Send("\x1b[B");
  ASSERT_TRUE(
      t.WaitFor([&] { return bar_on(2, 2, 23) && !t.Screen().At(1, 3).reverse; }, kPatience))
      << "Down";
  t.Send("\r");
  ASSERT_TRUE(t.WaitFor([&] { return ScreenHasText(t, "Talking With Nightjar"); }, kPatience));
  // The submenu's first item carries the bar, the next does not.
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().At(2, 31).reverse; }, kPatience));
  EXPECT_FALSE(t.Screen().At(3, 31).reverse);
  for (const auto& sequence : SgrSequences(t.Output())) {
    for (int v : sequence) EXPECT_FALSE(IsColourParameter(v)) << "SGR " << v;
  }
}

// A type with no entry: what xterm-compatible terminals share, the sixteen colours
// through SGR 90-97 (no bold for the bright ones): the screen shows as on
// xterm-256color, cell for cell.
TEST(Kvt8OnATerminalTypeWithoutAnEntry, ShowsTheMenuAsXtermDoes) {
  PtyTerminal unknown(ReaderOn("kvt8-no-such-terminal"));
  PtyTerminal xterm(ReaderOn("xterm-256color"));
  for (PtyTerminal* t : {&unknown, &xterm}) {
    ASSERT_TRUE(t->WaitFor([&] { return t->Screen().At(1, 2).background_index == 1; }, kPatience));
    t->Send("\x1b[B\r");
    ASSERT_TRUE(t->WaitFor([&] { return ScreenHasText(*t, "Talking With Nightjar"); }, kPatience));
    t->WaitFor([] { return false; }, milliseconds(300));
  }
  int differing = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto a = unknown.Screen().At(row, column), b = xterm.Screen().At(row, column);
      const bool same =
          a.character == b.character && a.background_index == b.background_index &&
          (a.character == U' ' || (a.foreground_index == b.foreground_index && a.bold == b.bold));
      if (!same && ++differing <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": U+" << std::hex
                      << static_cast<std::uint32_t>(a.character) << " against U+"
                      << static_cast<std::uint32_t>(b.character) << std::dec << ", fg "
                      << a.foreground_index << " against " << b.foreground_index << ", bg "
                      << a.background_index << " against " << b.background_index;
      }
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(unknown.Screen().At(3, 3).foreground_index, 14) << "an item in bright cyan";
  EXPECT_FALSE(unknown.Screen().At(3, 3).bold);
}

// --colors and KVT8_COLORS over what the type says: 24-bit on vt100, the option
// winning over the variable; a name it does not know is a usage error.
TEST(Kvt8WithChosenColours, TheOptionAndTheVariableWinOverTheType) {
  struct Case {
    std::vector<std::string> arguments;
    const char* variable;
    const char* expected;  // in the output
  } cases[] = {
      {{"--colors=24bit"}, nullptr, "\x1b[38;2;"},
      {{"--colors", "256"}, "24bit", ";5;"},
      {{}, "16", "\x1b[97;41m"},
  };
  for (const Case& c : cases) {
    PtyProgram program = ReaderOn("vt100", c.arguments);
    if (c.variable != nullptr) {
      program.unset_environment.pop_back();
      program.environment.push_back({"KVT8_COLORS", c.variable});
    }
    PtyTerminal t(program);
    EXPECT_TRUE(
        t.WaitFor([&] { return t.Output().find(c.expected) != std::string::npos; }, kPatience))
        << c.expected << " in " << t.Output().substr(0, 300);
    if (std::string_view(c.expected) == ";5;") {
      EXPECT_EQ(t.Output().find("\x1b[38;2;"), std::string::npos);
    }
  }
  PtyTerminal bad(ReaderOn("xterm-256color", {"--colors=lots"}));
  const auto status = bad.WaitExit(kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 64) << "status " << *status;
}

}  // namespace
}  // namespace kvt8
