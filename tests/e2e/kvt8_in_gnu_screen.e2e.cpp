// kvt8 inside real GNU screen (TERM=screen: no bce, 8 colours in the entry), screen
// itself in a tmux pane, against kvt8 straight in a tmux pane of the same size: the
// main menu, a submenu, an article and its scrolls by line and by page must show the
// same, cell for cell (character, foreground, background and bold). Both panes are read back with
// tmux's capture-pane and the captures turned into cells by libvterm, a terminal model that does
// not show bold as bright: the bright colours must come as colours (SGR 90 to 97, which screen
// passes on), not as bold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/vterm_screen.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

// One tmux server of its own with one 80x25 pane running `command` in the
// magazine folder, with a UTF-8 locale and no 24-bit colour offered.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& name, const std::string& command)
      : socket_("kvt8_screen_e2e_" + std::to_string(::getpid()) + "_" + name),
        folder_(std::filesystem::temp_directory_path() / socket_) {
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    const std::string screenrc = (folder_ / "screenrc").string();
    std::FILE* rc = std::fopen(screenrc.c_str(), "w");
    // autodetach off: when tmux hangs up on it, screen ends with its window instead
    // of living on detached (with a reader in it) after the test.
    std::fputs("startup_message off\nterm screen\nhardstatus off\nautodetach off\n", rc);
    std::fclose(rc);
    std::string full = command;
    for (std::size_t at; (at = full.find("@SCREENRC@")) != std::string::npos;)
      full.replace(at, 10, screenrc);
    const std::string environment =
        "env -u COLORTERM -u TMUX -u STY LANG=C.UTF-8 SDL_AUDIODRIVER=dummy SCREENDIR=" +
        Quoted(folder_.string()) + " ";
    Tmux(environment + "tmux -u -f /dev/null -L " + socket_ + " new-session -d -x 80 -y 25 -c " +
         Quoted(KVT8_MAGAZINE_DIR) + " " + Quoted(full));
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;
  ~TmuxPane() {
    // A screen session started in the pane is told to quit before tmux goes.
    Tmux("SCREENDIR=" + Quoted(folder_.string()) + " screen -X quit");
    Tmux("tmux -L " + socket_ + " kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Keys(const std::string& keys) { Tmux("tmux -L " + socket_ + " send-keys " + keys); }

  // The pane as it shows now, cell by cell.
  std::unique_ptr<testing::VtermScreen> Capture() {
    const std::string text = Output("tmux -L " + socket_ + " capture-pane -p -e -N 2>/dev/null");
    auto screen = std::make_unique<testing::VtermScreen>(25, 80);
    screen->Feed("\x1b[?7l");
    std::size_t start = 0;
    for (int row = 0; row < 25 && start < text.size(); ++row) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      screen->Feed("\x1b[" + std::to_string(row + 1) + "H" + text.substr(start, end - start));
      start = end + 1;
    }
    return screen;
  }
  std::string Raw() { return Output("tmux -L " + socket_ + " capture-pane -p -e -N 2>/dev/null"); }

  // Waits until the pane shows `text` and has stopped changing; with `row` and
  // `column`, `text` right there.
  bool WaitFor(const std::string& text, int row = -1, int column = 0,
               milliseconds timeout = milliseconds(15'000)) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    std::string last;
    while (std::chrono::steady_clock::now() < give_up) {
      const std::string now = Raw();
      const bool shown = row < 0
                             ? now.find(text) != std::string::npos
                             : Capture()->Text(row, column, static_cast<int>(text.size())) == text;
      if (now == last && shown) return true;
      last = now;
      std::this_thread::sleep_for(milliseconds(300));
    }
    return false;
  }

 private:
  static void Tmux(const std::string& command) {
    [[maybe_unused]] const int status = std::system((command + " >/dev/null 2>&1").c_str());
  }

  std::string socket_;
  std::filesystem::path folder_;
};

// Cells that differ between the two panes; the first few are reported.
int DifferingCells(const testing::VtermScreen& in_screen, const testing::VtermScreen& direct) {
  int differing = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto a = in_screen.At(row, column), b = direct.At(row, column);
      const bool same =
          a.character == b.character && a.background_index == b.background_index &&
          (b.character == U' ' || (a.foreground_index == b.foreground_index && a.bold == b.bold));
      if (!same && ++differing <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": in screen U+" << std::hex
                      << static_cast<std::uint32_t>(a.character) << std::dec << " fg "
                      << a.foreground_index << (a.bold ? " bold" : "") << " bg "
                      << a.background_index << ", directly U+" << std::hex
                      << static_cast<std::uint32_t>(b.character) << std::dec << " fg "
                      << b.foreground_index << (b.bold ? " bold" : "") << " bg "
                      << b.background_index;
      }
    }
  }
  return differing;
}

// The main menu's items that are not highlighted (rows 2 to 7, bright cyan on
// cyan): cells whose foreground is not bright cyan as a colour of its own.
int ItemCellsNotBrightCyan(const testing::VtermScreen& pane) {
  constexpr int kBrightCyan = 14;
  int wrong = 0;
  for (int row = 2; row <= 7; ++row) {
    for (int column = 2; column <= 10; ++column) {
      const auto cell = pane.At(row, column);
      if (cell.character == U' ') continue;
      if (cell.foreground_index != kBrightCyan || cell.bold) ++wrong;
    }
  }
  return wrong;
}

TEST(Kvt8InGnuScreen, ShowsTheMenusAndAnArticleAsTheyAreShownStraightInTmux) {
  TmuxPane direct("direct", KVT8_EXECUTABLE);
  TmuxPane in_screen("screen", "screen -c @SCREENRC@ " KVT8_EXECUTABLE);
  struct Step {
    const char* name;
    const char* keys;   // what takes the reader there from the step before
    const char* shown;  // text that shows it is there
    int row = -1;       // where, if not anywhere
    int column = 0;
    // An earlier step (its index) whose screen this one must be, drawn another way.
    int same_as = -1;
  } steps[] = {
      {"the main menu", "", "Editorials"},
      {"a submenu", "Enter", "Notes From The Sysop"},
      {"an article", "Enter", "rticle :"},  // its first letter in another colour
      // Scrolls inside the region the reader keeps set, by line and by page.
      {"a line down", "Down", "    1", 0, 68},
      {"another", "Down", "    2", 0, 68},
      {"a page down", "NPage", "   22", 0, 68},
      {"a line up", "Up", "   21", 0, 68},
      {"a page up", "PPage", "    1", 0, 68, 3},
      {"the first line", "Home", "    0", 0, 68, 2},  // as first drawn, not scrolled
      {"back to the menu", "Escape", "Notes From The Sysop", -1, 0, 1},
  };
  std::vector<std::unique_ptr<testing::VtermScreen>> shown;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (*step.keys != '\0') {
      direct.Keys(step.keys);
      in_screen.Keys(step.keys);
    }
    ASSERT_TRUE(direct.WaitFor(step.shown, step.row, step.column)) << direct.Raw();
    ASSERT_TRUE(in_screen.WaitFor(step.shown, step.row, step.column)) << in_screen.Raw();
    EXPECT_EQ(DifferingCells(*in_screen.Capture(), *direct.Capture()), 0);
    if (step.keys[0] == '\0') {
      EXPECT_EQ(ItemCellsNotBrightCyan(*in_screen.Capture()), 0);
    }
    if (step.same_as >= 0) {
      EXPECT_EQ(
          DifferingCells(*in_screen.Capture(), *shown[static_cast<std::size_t>(step.same_as)]), 0)
          << "not as step " << steps[step.same_as].name;
    }
    shown.push_back(in_screen.Capture());
  }
}

}  // namespace
}  // namespace kvt8
