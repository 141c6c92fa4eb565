// The installed kvt8, as a user meets it: started from folders that hold no
// articles, it still finds the ones installed beside it. The executable is
// $KVT8_INSTALLED_EXECUTABLE when set (./test points it into the unpacked package),
// else the one `cmake --install` put into the build tree's install-check prefix.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/finished_program.h"
#include "support/pty_terminal.h"

namespace kvt8 {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::FinishedProgram;
using testing::PtyProgram;
using testing::PtyTerminal;
using testing::ScratchFolder;

constexpr milliseconds kPatience{5000};

fs::path Executable() {
  const char* given = std::getenv("KVT8_INSTALLED_EXECUTABLE");
  return given != nullptr && *given != '\0' ? fs::path(given) : fs::path(KVT8_INSTALLED_EXECUTABLE);
}

// Where the installed articles are for that executable.
fs::path InstalledArticles() {
  return fs::canonical(Executable().parent_path() / "../share/games/kvt8/magazine");
}

FinishedProgram RunInstalled(const fs::path& folder, const std::string& option) {
  return testing::RunToEnd({Executable().string(), option}, folder);
}

TEST(InstalledReader, ItsArticlesAreInstalledBesideIt) {
  ASSERT_TRUE(fs::is_regular_file(Executable())) << Executable();
  EXPECT_TRUE(fs::is_regular_file(InstalledArticles() / "kvt#8.nfo"));
  EXPECT_TRUE(fs::is_regular_file(InstalledArticles() / "quorvel.029"));
}

TEST(InstalledReader, AnswersVersionHelpAndWhereFromAFolderWithoutArticles) {
  ScratchFolder folder;
  const FinishedProgram version = RunInstalled(folder.Path(), "--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.standard_output, "kvt8 " KVT8_VERSION "\n");

  const FinishedProgram help = RunInstalled(folder.Path(), "--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.standard_output.find("usage: kvt8 "), std::string::npos);
  EXPECT_NE(help.standard_output.find(InstalledArticles().string()), std::string::npos)
      << help.standard_output;

  for (const fs::path& start : {folder.Path(), fs::path("/")}) {
    const FinishedProgram where = RunInstalled(start, "--where");
    EXPECT_EQ(where.exit_code, 0);
    EXPECT_EQ(where.standard_output, InstalledArticles().string() + " (the installed folder)\n")
        << "from " << start;
  }
}

// The window program, when it is installed, finds the same folder the same way;
// its command line is answered before it looks for a display.
TEST(InstalledReader, TheWindowProgramFindsTheSameFolder) {
  const fs::path window = Executable().parent_path() / "kvt8-window";
  if (!fs::exists(window)) GTEST_SKIP() << "kvt8-window is not installed";
  ScratchFolder folder;
  for (const fs::path& start : {folder.Path(), fs::path("/")}) {
    const FinishedProgram where = testing::RunToEnd({window.string(), "--where"}, start);
    EXPECT_EQ(where.exit_code, 0);
    EXPECT_EQ(where.standard_output, InstalledArticles().string() + " (the installed folder)\n")
        << "from " << start;
  }
  const FinishedProgram bad = testing::RunToEnd({window.string(), "--scale", "0"}, folder.Path());
  EXPECT_EQ(bad.exit_code, 64);
  EXPECT_NE(bad.standard_error.find("usage: kvt8-window "), std::string::npos)
      << bad.standard_error;
}

TEST(InstalledReader, StartedFromTheRootFolderOpensAnArticle) {
  PtyProgram program;
  program.argv = {Executable().string()};
  program.working_directory = "/";
  program.environment = {{"TERM", "xterm-256color"}};
  PtyTerminal t(program);
  const auto menu_up = [&] { return t.Screen().At(1, 2).background_index == 1; };
  const auto in_viewer = [&] { return t.Screen().Text(0, 2, 9) == "Article :"; };
  ASSERT_TRUE(t.WaitFor(menu_up, kPatience)) << "the main menu";
  const auto screen_text = [&] {
    std::string text;
    for (int row = 0; row < 25; ++row) text += t.Screen().Text(row, 0, 80);
    return text;
  };
  const std::string before = screen_text();
  t.Send("\r");  // the first section's submenu
  ASSERT_TRUE(t.WaitFor([&] { return screen_text() != before; }, kPatience)) << "the submenu";
  t.Send("\r");  // its first article: the viewer opens only when the file was read
  EXPECT_TRUE(t.WaitFor(in_viewer, kPatience)) << "the viewer";
  t.Send("\x1b");
  ASSERT_TRUE(t.WaitFor([&] { return !in_viewer(); }, kPatience));
  t.Send("\x1bx");
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  t.Drain();
  EXPECT_EQ(t.Output().find("warning"), std::string::npos);
}

}  // namespace
}  // namespace kvt8
