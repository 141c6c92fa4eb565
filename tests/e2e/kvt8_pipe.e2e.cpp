// The kit's example front end from the outside, as a user starts it somewhere of
// their own: a relative path among its options names a file there, not in the
// magazine folder, and the articles are read from the folder given, absolute or
// relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/shipped_data.h"
#include "support/finished_program.h"

namespace kvt8 {
namespace {

namespace fs = std::filesystem;
using testing::FinishedProgram;
using testing::ScratchFolder;

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The credits as the program prints them into a pipe: code page 437, no "$".
std::string Credits() {
  const auto text = data::Shipped().exit_text;
  return std::string(text.begin(), std::find(text.begin(), text.end(), std::uint8_t{'$'}));
}

// Row `row`'s characters from `column` on, of a screen file.
std::string ScreenText(const std::string& screen, int row, int column, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c)
    text += screen.at(static_cast<std::size_t>(row * 160 + c * 2));
  return text;
}

TEST(Kvt8Pipe, ARelativePathIsTheUsersAndTheArticlesComeFromTheFolderGiven) {
  const fs::path magazine = KVT8_MAGAZINE_DIR;
  ScratchFolder folder;
  // Enter twice, each pressed and let go: the first section, then its first article.
  const std::string keys = {'\x1C', '\x9C', '\x1C', '\x9C'};
  for (const fs::path& given : {magazine, fs::relative(magazine, folder.Path())}) {
    const FinishedProgram f = testing::RunToEnd(
        {KVT8_PIPE_EXECUTABLE, "--magazine", given.string(), "--screen", "screen.bin"},
        folder.Path(), keys);
    EXPECT_EQ(f.exit_code, 0) << given << "\n" << f.standard_error;
    EXPECT_EQ(f.standard_error, "") << given;
    EXPECT_EQ(f.standard_output, Credits()) << given;
    EXPECT_FALSE(fs::exists(magazine / "screen.bin")) << "written into the magazine folder";
    const std::string screen = FileBytes(folder.Path() / "screen.bin");
    ASSERT_EQ(screen.size(), 4000u) << given;
    EXPECT_EQ(ScreenText(screen, 0, 2, 9), "Article :") << given << ": the article is not open";
    fs::remove(folder.Path() / "screen.bin");
  }
}

}  // namespace
}  // namespace kvt8
