/*
 * Checks how a front end's arguments become a CommandLine, and the usage and help texts built from
 * the same option list. Most tests share kOptions, which holds only the front end's own options;
 * --help, --version, --where and --magazine are accepted without being listed there. The parsing
 * table compares the action, magazine folder, options and error of each case, so a field that
 * should stay empty is checked too. The remaining tests cover lookup by name, the exact wording
 * and layout of the texts, and the number check.
 */
#include "frontends/kit/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/kit/launch.h"

namespace kvt8::kit {
namespace {

// Looks at the last character only, which is enough for the values 8 and 7 used below. The test
// for empty must come first, since back() on an empty view is undefined.
bool IsEven(std::string_view value) { return !value.empty() && (value.back() - '0') % 2 == 0; }

// A front end with a flag, a checked value and a free value; "fullscreen" and
// "full-width" share a prefix.
constexpr OptionSpec kOptions[] = {
    {"fullscreen", "", "fill the screen"},
    {"full-width", "", "as wide as the screen"},
    {"scale", "N", "draw N times larger", IsSmallPositiveNumber},
    {"even", "N", "an even number", IsEven},
    {"title", "TEXT", "window title"},
};

struct ParseCase {
  std::vector<std::string_view> arguments;
  LaunchAction action;
  std::optional<std::string> magazine;
  // Keyed by the full option name even when the argument was shortened: --sc 5 is stored under
  // "scale". A flag has an empty value.
  std::map<std::string, std::string, std::less<>> options;
  std::string error;  // kUsageError only
};

// Help wins over version and version over where, in whatever order they come, but a usage error
// wins over them all. The last of repeated values counts. A value is split off at the first "=",
// so --magazine=a=b gives "a=b", and an option that needs a value takes the next argument even if
// that is --help. A shortened name must fit one option: --full fits two and is refused.
TEST(CommandLine, ReadsLongOptionsTheGnuWay) {
  using enum LaunchAction;
  const ParseCase cases[] = {
      {{}, kRun, {}, {}, ""},
      {{"--help"}, kHelp, {}, {}, ""},
      {{"--version"}, kVersion, {}, {}, ""},
      {{"--where"}, kWhere, {}, {}, ""},
      {{"--hel"}, kHelp, {}, {}, ""},
      {{"--version", "--help"}, kHelp, {}, {}, ""},
      {{"--where", "--version"}, kVersion, {}, {}, ""},
      {{"--magazine", "/srv/issue"}, kRun, "/srv/issue", {}, ""},
      {{"--magazine=/srv/issue"}, kRun, "/srv/issue", {}, ""},
      {{"--magazine=a=b"}, kRun, "a=b", {}, ""},
      {{"--mag", "x", "--magazine", "y"}, kRun, "y", {}, ""},
      {{"--magazine", "--help"}, kRun, "--help", {}, ""},
      {{"--fullscreen", "--scale", "3"}, kRun, {}, {{"fullscreen", ""}, {"scale", "3"}}, ""},
      {{"--scale=2", "--scale=4"}, kRun, {}, {{"scale", "4"}}, ""},
      {{"--title="}, kRun, {}, {{"title", ""}}, ""},
      {{"--sc", "5", "--e=8"}, kRun, {}, {{"scale", "5"}, {"even", "8"}}, ""},
      {{"--fullscreen", "--"}, kRun, {}, {{"fullscreen", ""}}, ""},
      {{"--"}, kRun, {}, {}, ""},
      {{"--bogus"}, kUsageError, {}, {}, "unknown option '--bogus'"},
      {{"--bogus=1"}, kUsageError, {}, {}, "unknown option '--bogus'"},
      {{"--help", "--bogus"}, kUsageError, {}, {}, "unknown option '--bogus'"},
      {{"-h"}, kUsageError, {}, {}, "unknown option '-h'"},
      {{"article.001"}, kUsageError, {}, {}, "unexpected argument 'article.001'"},
      {{"-"}, kUsageError, {}, {}, "unexpected argument '-'"},
      {{"--", "--help"}, kUsageError, {}, {}, "unexpected argument '--help'"},
      {{"--full"}, kUsageError, {}, {}, "ambiguous option '--full'"},
      {{"--="}, kUsageError, {}, {}, "unknown option '--'"},
      {{"--fullscreen=yes"}, kUsageError, {}, {}, "option --fullscreen takes no value"},
      {{"--scale"}, kUsageError, {}, {}, "option --scale needs a value N"},
      {{"--magazine"}, kUsageError, {}, {}, "option --magazine needs a value DIR"},
      {{"--scale", "0"}, kUsageError, {}, {}, "invalid value '0' for --scale"},
      {{"--scale=two"}, kUsageError, {}, {}, "invalid value 'two' for --scale"},
      {{"--scale="}, kUsageError, {}, {}, "invalid value '' for --scale"},
      {{"--even", "7"}, kUsageError, {}, {}, "invalid value '7' for --even"},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    // The arguments joined together label a failure, since the cases have no names.
    for (auto a : c.arguments) shown.append(" ").append(a);
    const CommandLine line = ParseCommandLine(c.arguments, kOptions);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.magazine, c.magazine) << shown;
    EXPECT_EQ(line.options, c.options) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

TEST(CommandLine, AFrontEndReadsItsOwnOptionsByName) {
  // Unlike the lists above, argv starts with the program's name, which is not an argument to
  // parse.
  const char* argv[] = {"kvt8-window", "--scale=2", "--fullscreen"};
  const CommandLine line = ParseCommandLine(3, argv, kOptions);
  EXPECT_TRUE(line.Has("fullscreen"));
  EXPECT_FALSE(line.Has("full-width"));
  EXPECT_EQ(line.Value("scale"), "2");
  // An option not given has no value at all, which differs from --title= with its empty one.
  EXPECT_EQ(line.Value("title"), std::nullopt);
}

TEST(CommandLine, UsageErrorIsOneLineNamingTheProblemAndEveryOption) {
  const std::string line = UsageError("kvt8-window", kOptions, "unknown option '--x'");
  // The common options come first, then the front end's own in the order of its list, each
  // followed by the name of its value if it takes one.
  EXPECT_EQ(line,
            "kvt8-window: unknown option '--x'; usage: kvt8-window [--help] [--version] "
            "[--where] [--magazine DIR] [--fullscreen] [--full-width] [--scale N] [--even N] "
            "[--title TEXT]");
  // Without options of its own the line ends after the common ones, with no space left over.
  EXPECT_EQ(UsageLine("kvt8", {}), "usage: kvt8 [--help] [--version] [--where] [--magazine DIR]");
}

TEST(CommandLine, OptionsHelpLinesUpEveryHelpText) {
  const OptionSpec own[] = {{"utf8", "", "send UTF-8 whatever the locale says"}};
  // The widest entry sets the column: "--magazine DIR" has 14 characters and two spaces follow, so
  // "--help" with its 6 is followed by 10.
  EXPECT_EQ(OptionsHelp(own),
            "  --help          show this help and exit\n"
            "  --version       show the version and exit\n"
            "  --where         show the folder the articles are read from and exit\n"
            "  --magazine DIR  read the articles from DIR\n"
            "  --utf8          send UTF-8 whatever the locale says\n");
}

// --help is read in a terminal of 80 columns: no line of it may wrap there.
TEST(CommandLine, HelpFitsAnEightyColumnTerminal) {
  // At 15 characters, --square-pixels is wider than "--magazine DIR", so this list needs a wider
  // name column than the common options alone.
  const OptionSpec own[] = {
      {"square-pixels", "", "show the text mode's pixels square, not the 4:3 picture"}};
  const FrontEnd front_end{
      "kvt8-window", "Reads the magazine in a window, as a VGA text screen.", own, {}};
  std::istringstream help(HelpText(front_end, "/usr/share/games/kvt8/magazine"));
  int lines = 0;
  for (std::string line; std::getline(help, line); ++lines) EXPECT_LE(line.size(), 80u) << line;
  // Without a lower bound an empty help text would pass, as the loop would have no line to check.
  EXPECT_GT(lines, 20);
}

TEST(CommandLine, SmallPositiveNumbers) {
  for (std::string_view good : {"1", "2", "16", "1000", "007"}) {
    EXPECT_TRUE(IsSmallPositiveNumber(good)) << good;
  }
  // The range is 1 to 1000 and only digits count: a sign, a space or a point is refused, while the
  // leading zeros of "007" are accepted above.
  for (std::string_view bad : {"", "0", "1001", "-1", "+2", "2x", " 2", "99999", "1.5"}) {
    EXPECT_FALSE(IsSmallPositiveNumber(bad)) << bad;
  }
}

}  // namespace
}  // namespace kvt8::kit
