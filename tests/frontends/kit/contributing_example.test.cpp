// docs/CONTRIBUTING.md shows the shortest main the kit allows as a copy of the
// example front end's main, which is compiled and run by the end-to-end tests:
// the copy must stay the same code.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(KVT8_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The code block between the markers, its list indentation taken off, or
// "(no markers)".
std::string ShownMain(const std::string& document) {
  const std::string begin = "<!-- The shortest main: ";
  const std::string fence = "```cpp\n";
  const std::size_t marker = document.find(begin);
  if (marker == std::string::npos) return "(no markers)";
  const std::size_t from = document.find(fence, marker);
  if (from == std::string::npos) return "(no markers)";
  const std::size_t start = from + fence.size();
  // The block ends at the line before its closing fence.
  const std::size_t end = document.rfind('\n', document.find("```", start));
  if (end == std::string::npos || end < start) return "(no markers)";
  std::istringstream block(document.substr(start, end + 1 - start));
  std::string code;
  for (std::string line; std::getline(block, line);) {
    code += (line.rfind("   ", 0) == 0 ? line.substr(3) : line) + "\n";
  }
  return code;
}

TEST(ContributingExample, TheShortestMainShownIsTheExampleFrontEndsOwn) {
  const std::string source = SourceFile("tests/frontends/kit/example_front_end/main.cpp");
  const std::size_t main = source.find("int main(");
  ASSERT_NE(main, std::string::npos);
  EXPECT_EQ(ShownMain(SourceFile("docs/CONTRIBUTING.md")), source.substr(main))
      << "docs/CONTRIBUTING.md: put the example's main between its markers, indented by three";
}

}  // namespace
