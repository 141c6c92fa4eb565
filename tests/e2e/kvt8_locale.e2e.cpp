// kvt8 in locales whose character set is not UTF-8: the screen and the credits come
// in ASCII with the terminal's line-drawing set for the lines and blocks, and
// --utf8 brings UTF-8 back whatever the locale says.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frontends/terminal/terminal_cells.h"
#include "support/pty_terminal.h"
#include "support/reader_program.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::PtyProgram;
using testing::PtyTerminal;

constexpr int kAnsiRed = 1;
constexpr milliseconds kPatience{5000};

PtyProgram Reader(const std::string& lang, std::vector<std::string> arguments = {}) {
  PtyProgram p = testing::ReaderProgram(std::move(arguments));
  p.environment = {{"TERM", "xterm-256color"}, {"LANG", lang}};
  return p;
}

bool MenuShown(PtyTerminal& t) { return t.Screen().At(1, 5).background_index == kAnsiRed; }

bool AllAscii(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The credits' first line as a terminal in `charset` must show it.
std::string FirstCreditLine(kit::Charset charset) {
  const auto text = data::Shipped().exit_text;
  std::string line;
  for (std::uint8_t code : text) {
    if (code == '\r') continue;
    if (code == '\n' || code == '$') break;
    const char32_t c = terminal::cells::ExpectedGlyph(code, charset);
    std::string utf8;  // as the emulator's Text() gives it back
    if (c < 0x80)
      utf8 += static_cast<char>(c);
    else if (c < 0x800)
      utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else
      utf8 += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
    line += utf8;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Kvt8InALocale, WithoutUtf8TheScreenAndTheCreditsAreAsciiWithLineDrawing) {
  PtyTerminal t(Reader("C"));
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience)) << "no main menu";
  EXPECT_EQ(t.Screen().Text(0, 0, 1), "┌");  // drawn from the line-drawing set
  EXPECT_EQ(t.Screen().Text(8, 25, 1), "┘");
  EXPECT_EQ(t.Screen().Text(1, 23, 1), ">");  // the triangle, in ASCII
  EXPECT_NE(t.Output().find("\x1b(0"), std::string::npos);
  t.Send("\x1bx");  // Alt-X
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value()) << "still running after the exit pause";
  t.Drain();
  EXPECT_TRUE(AllAscii(t.Output()));
  EXPECT_EQ(RightTrimmed(t.Screen().Text(0, 0, 80)), FirstCreditLine(kit::Charset::kLineDrawing));
  // The terminal is left in the ASCII set.
  EXPECT_GT(t.Output().rfind("\x1b(B"), t.Output().rfind("\x1b(0"));
}

TEST(Kvt8InALocale, Utf8ForcedWhateverTheLocaleSays) {
  PtyTerminal t(Reader("C", {"--utf8"}));
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience)) << "no main menu";
  EXPECT_EQ(t.Screen().Text(0, 0, 1), "┌");
  EXPECT_EQ(t.Screen().Text(1, 23, 1), "►");
  EXPECT_EQ(t.Output().find("\x1b(0"), std::string::npos);
  EXPECT_FALSE(AllAscii(t.Output()));
}

}  // namespace
}  // namespace kvt8
