// The keys are told in three places, all from one table: --help, README.md and
// the manual page. The two documents keep the generated text between markers.
#include "frontends/kit/key_help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kvt8::kit {
namespace {

// A file that can't be opened gives an empty string, which Between then reports as "(no markers)",
// so a wrong path shows up as a failed comparison. Binary mode keeps line endings as they are on
// disk.
std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(KVT8_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What stands between the two marker lines, or "(no markers)".
std::string Between(const std::string& text, std::string_view begin, std::string_view end) {
  const std::size_t from = text.find(begin);
  if (from == std::string::npos) return "(no markers)";
  const std::size_t start = from + begin.size();
  // The search starts after the first marker, so an end marker standing earlier in the document is
  // not taken. Both ends are cut exactly: a newline that is not part of a marker belongs to the
  // compared text.
  const std::size_t to = text.find(end, start);
  if (to == std::string::npos) return "(no markers)";
  return text.substr(start, to - start);
}

TEST(KeyHelp, TheReadmeAndTheManualPageSayWhatTheTableSays) {
  const struct {
    const char* path;
    std::string_view begin, end;
    std::string expected;
  } documents[] = {
      {"README.md", kMarkdownKeysBegin, kMarkdownKeysEnd, KeysForMarkdown()},
      {"packaging/kvt8.6", kManPageKeysBegin, kManPageKeysEnd, KeysForManPage()},
  };
  for (const auto& d : documents) {
    EXPECT_EQ(Between(SourceFile(d.path), d.begin, d.end), d.expected)
        << d.path << ": put this between its markers:\n"
        << d.expected;
  }
}

TEST(KeyHelp, TheHelpFitsEightyColumnsAndWrapsUnderItsColumn) {
  // The action alone is 102 characters long, so it has to wrap at least once in 80 columns,
  // whatever the width of the key column.
  constexpr KeyHelp kLong[] = {
      {"Some-Key",
       "a long action that would run past the eightieth column of a terminal if it "
       "were not wrapped at a space"}};
  const KeyHelpGroup extra[] = {{"Extra", kLong}};
  const std::string help = KeysForHelp(extra);
  std::istringstream lines(help);
  std::size_t continued = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    // A line that opens with this run of spaces has no key name in front, so it counts as a
    // wrapped rest of an action.
    if (line.starts_with("                    ")) ++continued;
  }
  EXPECT_GE(continued, 1u) << help;
  EXPECT_NE(help.find("    Some-Key "), std::string::npos) << help;
  EXPECT_EQ(help.find(" \n"), std::string::npos) << "no line ends in a space";
}

}  // namespace
}  // namespace kvt8::kit
