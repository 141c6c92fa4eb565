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

#include "support/pty_terminal.h"

namespace kvt8 {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::PtyProgram;
using testing::PtyTerminal;

constexpr milliseconds kPatience{5000};

struct Finished {
  int exit_code = -1;
  std::string standard_output;
  std::string standard_error;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs kvt8 with `arguments` in `folder`, standard input at /dev/null, and no
// terminal to hand; only for runs that end on their own.
Finished RunTo(const fs::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KVT8_EXECUTABLE);
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(126);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Finished finished;
  finished.standard_output = ReadAll(out[0]);  // small outputs: no deadlock between the two
  finished.standard_error = ReadAll(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  return finished;
}

// A folder of no use to the reader, removed after the test.
class EmptyFolder {
 public:
  EmptyFolder() {
    std::string pattern = (fs::temp_directory_path() / "kvt8-e2e-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~EmptyFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::size_t CountLines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

TEST(Kvt8CommandLine, HelpVersionAndUsageErrors) {
  EmptyFolder folder;
  const Finished help = RunTo(folder.Path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.standard_error, "");
  for (const char* part : {"usage: kvt8 ", "--magazine DIR", "--where", "Alt-X", "PgDn",
                           "share/games/kvt8/magazine", "64"}) {
    EXPECT_NE(help.standard_output.find(part), std::string::npos) << part;
  }

  const Finished version = RunTo(folder.Path(), {"--version"});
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
    const Finished f = RunTo(folder.Path(), b.arguments);
    EXPECT_EQ(f.exit_code, 64) << b.reason;
    EXPECT_EQ(f.standard_output, "") << b.reason;
    EXPECT_EQ(CountLines(f.standard_error), 1u) << f.standard_error;
    EXPECT_NE(f.standard_error.find(b.reason), std::string::npos) << f.standard_error;
    EXPECT_NE(f.standard_error.find("usage: kvt8 "), std::string::npos) << f.standard_error;
  }
}

TEST(Kvt8CommandLine, WhereNamesTheFolderChosen) {
  EmptyFolder folder;
  const fs::path magazine = KVT8_MAGAZINE_DIR;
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
      {folder.Path(), {"--where"}, "no folder with the issue's articles\n"},
  };
  for (const Case& c : cases) {
    const Finished f = RunTo(c.started_in, c.arguments);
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

PtyProgram ReaderIn(const fs::path& folder, std::vector<std::string> arguments) {
  PtyProgram p;
  p.argv = {KVT8_EXECUTABLE};
  p.argv.insert(p.argv.end(), arguments.begin(), arguments.end());
  p.working_directory = folder;
  p.environment = {{"TERM", "xterm-256color"}};
  return p;
}

TEST(Kvt8CommandLine, MagazineGivenFromElsewhereOpensAnArticle) {
  EmptyFolder folder;
  PtyTerminal t(ReaderIn(folder.Path(), {"--magazine", KVT8_MAGAZINE_DIR}));
  ASSERT_TRUE(t.WaitFor([&] { return MenuUp(t); }, kPatience));
  t.Send("\r");  // the first section
  ASSERT_TRUE(t.WaitFor([&] { return ScreenHasText(t, "Notes From The Sysop"); }, kPatience));
  t.Send("\r");  // its first article
  EXPECT_TRUE(t.WaitFor([&] { return t.Screen().Text(0, 2, 9) == "Article :"; }, kPatience));
  t.Send("\x1b");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().Text(0, 2, 9) != "Article :"; }, kPatience));
  t.Send("\x1bx");
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  t.Drain();
  EXPECT_EQ(t.Output().find("warning"), std::string::npos);
}

// Without the articles the reader still runs; the warning comes after the credits.
TEST(Kvt8CommandLine, NoArticlesAnywhereWarnsAfterTheCredits) {
  EmptyFolder folder;
  PtyTerminal t(ReaderIn(folder.Path(), {}));
  ASSERT_TRUE(t.WaitFor([&] { return MenuUp(t); }, kPatience));
  t.Send("\x1bx");
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  t.Drain();
  const std::string& output = t.Output();
  const std::size_t warning =
      output.find("kvt8: warning: found no folder with the issue's articles");
  ASSERT_NE(warning, std::string::npos) << output;
  const std::size_t alt_screen_left = output.rfind("\x1b[?1049l");
  ASSERT_NE(alt_screen_left, std::string::npos);
  EXPECT_LT(alt_screen_left, warning);
  EXPECT_EQ(output.find('\n', warning), output.rfind('\n')) << "one line";
}

}  // namespace
}  // namespace kvt8
