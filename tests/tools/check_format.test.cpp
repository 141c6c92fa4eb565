// tools/check_format, the style check ./test runs first, on small files of each kind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kvt8::tools {
namespace {

namespace fs = std::filesystem;

struct CheckResult {
  int status = -1;
  std::string output;
};

CheckResult CheckFormat(const fs::path& file) {
  const std::string command =
      std::string(KVT8_SOURCE_DIR "/tools/check_format '") + file.string() + "' 2>&1";
  CheckResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[512];
  std::size_t read = 0;
  while ((read = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, read);
  const int wait_status = ::pclose(pipe);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A line is measured in characters: a table of 100 box-drawing characters (300
// bytes) fits, 101 plain ones do not; a file clang-format would change is named
// with the command that mends it.
TEST(CheckFormat, NamesWhatIsWrongAndHowToMendIt) {
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string output;  // a part of what it prints, FILE standing for the file's path
  };
  const Case cases[] = {
      {"box.h", "// " + Repeated("\u2500", 97) + "\n", 0, ""},
      {"long.h", "// " + Repeated("x", 98) + "\n", 1, "FILE:1\n"},
      {"messy.cpp", "int  f( ) {return 0;}\n", 1, "to mend: clang-format -i FILE\n"},
  };
  std::string pattern = (fs::temp_directory_path() / "kvt8-format-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  for (const Case& c : cases) {
    const fs::path file = folder / c.name;
    std::ofstream(file, std::ios::binary) << c.text;
    const CheckResult result = CheckFormat(file);
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.output;
    std::string expected = c.output;
    if (const auto at = expected.find("FILE"); at != std::string::npos) {
      expected.replace(at, 4, file.string());
    }
    if (expected.empty()) {
      EXPECT_EQ(result.output, "") << c.name;
    } else {
      EXPECT_NE(result.output.find(expected), std::string::npos) << c.name << ": " << result.output;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kvt8::tools
