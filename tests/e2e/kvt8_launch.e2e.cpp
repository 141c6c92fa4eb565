// kvt8's command line and its search for the articles, from the outside: what it
// prints and how it exits, and which folder it reads when started somewhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/finished_program.h"
#include "support/pty_terminal.h"
#include "support/reader_program.h"

namespace kvt8 {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::FinishedProgram;
using testing::PtyProgram;
using testing::PtyTerminal;
using testing::ScratchFolder;

constexpr milliseconds kPatience{5000};

// kvt8 with `arguments`, started in `folder`, run to its end.
FinishedProgram RunKvt8(const fs::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KVT8_EXECUTABLE);
  return testing::RunToEnd(std::move(arguments), folder);
}

std::size_t CountLines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

TEST(Kvt8CommandLine, HelpVersionAndUsageErrors) {
  ScratchFolder folder;
  const FinishedProgram help = RunKvt8(folder.Path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.standard_error, "");
  for (const char* part : {"usage: kvt8 ", "--magazine DIR", "--where", "Alt-X", "PgDn",
                           "share/games/kvt8/magazine", "64"}) {
    EXPECT_NE(help.standard_output.find(part), std::string::npos) << part;
  }

  const FinishedProgram version = RunKvt8(folder.Path(), {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.standard_output, "kvt8 " KVT8_VERSION "\n");

  struct Bad {
    std::vector<std::string> arguments;
    const char* reason;
  };
  const Bad bad[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--help", "extra"}, "unexpected argument 'extra'"},
      {{"--magazine"}, "needs a value DIR"},
      {{"--magazine", (folder.Path() / "absent").string()}, "cannot read the folder"},
  };
  for (const Bad& b : bad) {
    const FinishedProgram f = RunKvt8(folder.Path(), b.arguments);
    EXPECT_EQ(f.exit_code, 64) << b.reason;
    EXPECT_EQ(f.standard_output, "") << b.reason;
    EXPECT_EQ(CountLines(f.standard_error), 1u) << f.standard_error;
    EXPECT_NE(f.standard_error.find(b.reason), std::string::npos) << f.standard_error;
    EXPECT_NE(f.standard_error.find("usage: kvt8 "), std::string::npos) << f.standard_error;
  }
}

// --help is read in a terminal of 80 columns: no line of any front end's help may
// wrap there (counted in characters, as the terminal counts them). The installed
// folder it names lies beside the program, here in a build tree of any depth: it is
// measured as the package installs it.
TEST(Kvt8CommandLine, EveryFrontEndsHelpFitsEightyColumns) {
  ScratchFolder folder;
  std::vector<std::string> programs = {KVT8_EXECUTABLE};
#ifdef KVT8_WINDOW_EXECUTABLE
  programs.push_back(KVT8_WINDOW_EXECUTABLE);
#endif
#ifdef KVT8_PIPE_EXECUTABLE
  programs.push_back(KVT8_PIPE_EXECUTABLE);
#endif
  for (const std::string& program : programs) {
    const FinishedProgram help = testing::RunToEnd({program, "--help"}, folder.Path());
    EXPECT_EQ(help.exit_code, 0) << program;
    EXPECT_GT(CountLines(help.standard_output), 20u) << program;
    std::string text = help.standard_output;
    const std::string beside =
        (fs::path(program).parent_path() / "../share/games/kvt8/magazine").lexically_normal();
    const std::size_t at = text.find(beside);
    ASSERT_NE(at, std::string::npos) << program << " names no installed folder:\n" << text;
    text.replace(at, beside.size(), "/usr/share/games/kvt8/magazine");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      // UTF-8: every byte but a continuation byte begins a character.
      const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      });
      EXPECT_EQ(line.find('\t'), std::string::npos) << program << ": " << line;
      EXPECT_LE(characters, 80) << program << ": " << line;
      start = end + 1;
    }
  }
}

// Folders that the file system refuses to look at, each its own way: the reader
// must call them a bad command line (one line, 64), never abort on them, and
// --where must say so as a run does. The permission cases need a user the
// permission bits apply to: as root the programs run as nobody.
TEST(Kvt8CommandLine, EveryPathErrorIsAUsageError) {
  ScratchFolder folder;
  const fs::path loop = folder.Path() / "loop";
  fs::create_symlink("loop", loop);
  const fs::path locked = folder.Path() / "locked";
  fs::create_directories(locked / "inner");
  fs::permissions(locked, fs::perms::none);
  // A folder whose names can be listed but that cannot be entered, with an article.
  const fs::path unsearchable = folder.Path() / "unsearchable";
  fs::create_directories(unsearchable);
  fs::copy_file(fs::path(KVT8_MAGAZINE_DIR) / "kvt#8.nfo", unsearchable / "kvt#8.nfo");
  fs::permissions(unsearchable,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const fs::path file = folder.Path() / "kvt#8.nfo";
  fs::copy_file(fs::path(KVT8_MAGAZINE_DIR) / "kvt#8.nfo", file);
  fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
  // The scratch folder itself must be open to nobody, to start the programs in it.
  fs::permissions(folder.Path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  struct Case {
    fs::path magazine;
    const char* reason;
  };
  const Case cases[] = {
      {loop, "Too many levels of symbolic links"},
      {loop / "below", "Too many levels of symbolic links"},
      {folder.Path() / std::string(256, 'n'), "File name too long"},
      {locked / "inner", "Permission denied"},
      {unsearchable, "Permission denied"},
      {file, "Not a directory"},
  };
  std::vector<std::string> programs = {KVT8_EXECUTABLE};
#ifdef KVT8_WINDOW_EXECUTABLE
  programs.push_back(KVT8_WINDOW_EXECUTABLE);
#endif
  std::vector<std::string> as_user;
  if (::geteuid() == 0)
    as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  for (const std::string& program : programs) {
    for (const Case& c : cases) {
      std::string run_error;  // what a run says, which --where must say too
      for (const bool where : {false, true}) {
        std::vector<std::string> arguments = as_user;
        arguments.push_back(program);
        if (where) arguments.push_back("--where");
        arguments.insert(arguments.end(), {"--magazine", c.magazine.string()});
        const FinishedProgram f = testing::RunToEnd(arguments, folder.Path());
        const std::string label = program + (where ? " --where " : " ") + c.reason;
        EXPECT_EQ(f.exit_code, 64) << label << "\n" << f.standard_error;
        EXPECT_EQ(f.standard_output, "") << label;
        EXPECT_EQ(CountLines(f.standard_error), 1u) << label << "\n" << f.standard_error;
        EXPECT_NE(f.standard_error.find("cannot read the folder"), std::string::npos) << label;
        EXPECT_NE(f.standard_error.find(c.reason), std::string::npos) << label << "\n"
                                                                      << f.standard_error;
        if (where) {
          EXPECT_EQ(f.standard_error, run_error) << label;
        } else {
          run_error = f.standard_error;
        }
      }
    }
  }
  // For the scratch folder's removal.
  fs::permissions(locked, fs::perms::owner_all);
  fs::permissions(unsearchable, fs::perms::owner_all);
}

TEST(Kvt8CommandLine, WhereNamesTheFolderChosen) {
  ScratchFolder folder;
  const fs::path magazine = KVT8_MAGAZINE_DIR;
  // Beside the build tree's kvt8, where nothing is installed.
  const fs::path installed =
      (fs::path(KVT8_EXECUTABLE).parent_path() / "../share/games/kvt8/magazine").lexically_normal();
  struct Case {
    fs::path started_in;
    std::vector<std::string> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {magazine, {"--where"}, magazine.string() + " (the current directory)\n"},
      {folder.Path(),
       {"--where", "--magazine", magazine.string()},
       magazine.string() + " (given with --magazine)\n"},
      {folder.Path(),
       {"--where"},
       "no folder with the issue's articles (not the current directory " +
           fs::canonical(folder.Path()).string() + ", not the installed folder " +
           installed.string() + ")\n"},
  };
  for (const Case& c : cases) {
    const FinishedProgram f = RunKvt8(c.started_in, c.arguments);
    EXPECT_EQ(f.exit_code, 0);
    EXPECT_EQ(f.standard_output, c.expected);
  }
}

bool ScreenHasText(PtyTerminal& t, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (t.Screen().Text(row, 0, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

// The main menu's first item highlighted: the reader is up.
bool MenuUp(PtyTerminal& t) { return t.Screen().At(1, 2).background_index == 1; }

// The articles are read from the folder given, absolute or relative to where the
// reader was started, while the reader's own working directory stays there.
TEST(Kvt8CommandLine, MagazineGivenFromElsewhereOpensAnArticle) {
  ScratchFolder folder;
  const fs::path magazine = KVT8_MAGAZINE_DIR;
  for (const fs::path& given : {magazine, fs::relative(magazine, folder.Path())}) {
    PtyTerminal t(testing::ReaderProgram({"--magazine", given.string()}, folder.Path()));
    ASSERT_TRUE(t.WaitFor([&] { return MenuUp(t); }, kPatience)) << given;
    t.Send("\r");  // the first section
    ASSERT_TRUE(t.WaitFor([&] { return ScreenHasText(t, "Notes From The Sysop"); }, kPatience))
        << given;
    t.Send("\r");  // its first article
    EXPECT_TRUE(t.WaitFor([&] { return t.Screen().Text(0, 2, 9) == "Article :"; }, kPatience))
        << given;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(t.Pid()) + "/cwd"),
              fs::canonical(folder.Path()))
        << given;
    t.Send("\x1b");
    ASSERT_TRUE(t.WaitFor([&] { return t.Screen().Text(0, 2, 9) != "Article :"; }, kPatience));
    t.Send("\x1bx");
    const auto status = t.WaitExit(milliseconds(10'000));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    t.Drain();
    EXPECT_EQ(t.Output().find("warning"), std::string::npos);
  }
}

// Without the articles the reader still runs; the warning comes after the credits.
TEST(Kvt8CommandLine, NoArticlesAnywhereWarnsAfterTheCredits) {
  ScratchFolder folder;
  PtyTerminal t(testing::ReaderProgram({}, folder.Path()));
  ASSERT_TRUE(t.WaitFor([&] { return MenuUp(t); }, kPatience));
  t.Send("\x1bx");
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  t.Drain();
  const std::string& output = t.Output();
  const std::size_t warning =
      output.find("kvt8: warning: no folder with the issue's articles (not the current directory " +
                  fs::canonical(folder.Path()).string());
  ASSERT_NE(warning, std::string::npos) << output;
  const std::size_t alt_screen_left = output.rfind("\x1b[?1049l");
  ASSERT_NE(alt_screen_left, std::string::npos);
  EXPECT_LT(alt_screen_left, warning);
  EXPECT_EQ(output.find('\n', warning), output.rfind('\n')) << "one line";
}

}  // namespace
}  // namespace kvt8
