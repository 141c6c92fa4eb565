// kvt8 itself, in an emulated 80x25 terminal behind a pty, started in the magazine
// folder: what it shows, how it answers keys, how it ends and what it leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frontends/kit/cp437.h"
#include "frontends/kit/standard_output.h"
#include "support/pty_terminal.h"
#include "support/reader_program.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::PtyProgram;
using testing::PtyTerminal;

// Colour numbers in ANSI order, as the emulator's cells report them; the PC's own attribute order
// has red as 4 and cyan as 3.
constexpr int kAnsiRed = 1;
constexpr int kAnsiCyan = 6;
constexpr int kBrightWhite = 15;
constexpr milliseconds kPatience{5000};

// The main menu's highlight bar: row `row`, columns 2 to 23, white on red.
bool BarOn(PtyTerminal& t, int row) {
  for (int column = 2; column <= 23; ++column) {
    const auto cell = t.Screen().At(row, column);
    if (cell.background_index != kAnsiRed || cell.foreground_index != kBrightWhite) return false;
  }
  // The column after the bar must not be red, so a bar drawn too wide does not count.
  return t.Screen().At(row, 24).background_index != kAnsiRed;
}

// Searches one row at a time, so text that wraps onto the next row is not found.
bool ScreenHasText(PtyTerminal& t, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (t.Screen().Text(row, 0, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

// The credits as the terminal must show them, line by line.
std::vector<std::string> CreditLines() {
  const auto text = data::Shipped().exit_text;
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{'$'});
  // Starts with one empty line so that lines.back() is valid from the first byte. Each line feed
  // adds another: "A\r\nB" gives two lines, and n line feeds give n + 1.
  std::vector<std::string> lines(1);
  for (auto it = text.begin(); it != end; ++it) {
    if (*it == '\n')
      lines.emplace_back();
    else if (*it != '\r')
      kit::AppendGlyph(lines.back(), *it);
  }
  return lines;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The condition must be false before the keys are sent, or the wait proves nothing. A failed
// ASSERT here leaves only this helper; the calling test goes on.
void PressAndWait(PtyTerminal& t, const std::string& keys, const std::function<bool()>& shown,
                  const char* what) {
  t.Send(keys);
  ASSERT_TRUE(t.WaitFor(shown, kPatience)) << what;
}

TEST(Kvt8OnATerminal, MenuMovesAndTheExitChainEndsWithTheCredits) {
  PtyTerminal t(testing::ReaderProgram());
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, kPatience)) << "no main menu";
  // The main menu box, 26 by 9 in the top-left corner, on cyan.
  EXPECT_TRUE(t.Screen().AltScreen());
  EXPECT_FALSE(t.Screen().CursorVisible());
  EXPECT_EQ(t.Screen().Text(0, 0, 1), "┌");
  EXPECT_EQ(t.Screen().Text(0, 25, 1), "┐");
  EXPECT_EQ(t.Screen().Text(8, 0, 1), "└");
  EXPECT_EQ(t.Screen().Text(8, 25, 1), "┘");
  EXPECT_EQ(t.Screen().At(4, 0).background_index, kAnsiCyan);
  EXPECT_EQ(t.Screen().Text(1, 23, 1), "►");

  // Both rows are checked because the screen may be seen in the middle of a frame, with the new
  // bar drawn and the old one not yet cleared.
  PressAndWait(
      t, "\x1b[B", [&] { return BarOn(t, 2) && !BarOn(t, 1); }, "Down");
  PressAndWait(
      t, "\x1b[A", [&] { return BarOn(t, 1); }, "Up");
  // The items fill rows 1 to 7 between the borders on rows 0 and 8, so Up from row 1 lands on row
  // 7.
  PressAndWait(
      t, "\x1b[A", [&] { return BarOn(t, 7); }, "Up wraps to the last item");
  EXPECT_NE(t.Screen().Text(7, 2, 22).find("Exit to DOS"), std::string::npos);

  // Each Enter waits for the text of the box before it, so no confirmation is answered before it
  // shows.
  PressAndWait(
      t, "\r", [&] { return ScreenHasText(t, "Really Exit"); }, "first confirmation");
  PressAndWait(
      t, "\r", [&] { return ScreenHasText(t, "EXIT!"); }, "second confirmation");
  PressAndWait(
      t, "\r", [&] { return ScreenHasText(t, "PLEASE!!@#$"); }, "third confirmation");
  t.Send("\r");

  // Longer than kPatience, since the reader pauses before it ends.
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value()) << "still running after the exit pause";
  // Output written just before the exit may still be in the pty; it has to reach the emulated
  // screen before that is checked.
  t.Drain();
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(t.Screen().AltScreen());
  EXPECT_TRUE(t.Screen().CursorVisible());
  const std::vector<std::string> lines = CreditLines();
  // Stops the test on a mismatch because the loop below indexes 24 lines. They hold 23 line feeds,
  // which take the cursor from row 0 to row 23; row 24 needs one more after the credits.
  ASSERT_EQ(lines.size(), 24u);
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(RightTrimmed(t.Screen().Text(row, 0, 80)),
              RightTrimmed(lines[static_cast<std::size_t>(row)]))
        << "credits line " << row + 1;
  }
  // The prompt that follows starts on a line of its own.
  EXPECT_EQ(t.Screen().Cursor().row, 24);
  EXPECT_EQ(t.Screen().Cursor().col, 0);
}

// The viewer polls key flags; every key the terminal reports must act exactly once,
// also when several arrive in one read, and a held key (its autorepeat) scrolls.
TEST(Kvt8OnATerminal, ViewerScrollsOncePerKeyAndEscReturnsToTheMenu) {
  PtyTerminal t(testing::ReaderProgram());
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, kPatience));
  PressAndWait(
      t, "\r", [&] { return ScreenHasText(t, "Notes From The Sysop"); }, "submenu");
  PressAndWait(
      t, "\r", [&] { return t.Screen().Text(0, 2, 9) == "Article :"; }, "viewer");
  // The viewer's line number, right-aligned in five columns, hence the padded strings it is
  // compared with.
  auto current_line = [&] { return t.Screen().Text(0, 68, 5); };
  ASSERT_TRUE(t.WaitFor([&] { return current_line() == "    0"; }, kPatience)) << current_line();
  for (int repeat = 0; repeat < 5; ++repeat) {  // a key held down, repeating every 30 ms
    t.Send("\x1b[B");
    // A condition that never holds makes this a 30 ms pause during which the terminal goes on
    // reading the reader's output.
    t.WaitFor([] { return false; }, milliseconds(30));
  }
  EXPECT_TRUE(t.WaitFor([&] { return current_line() == "    5"; }, kPatience)) << current_line();
  // The count carries on from 5: 5 + 22 = 27, so a key lost or doubled in the loop above shows
  // here too.
  t.Send("\x1b[B\x1b[B\x1b[6~");  // three keys in one read: 1 + 1 + 20 lines
  EXPECT_TRUE(t.WaitFor([&] { return current_line() == "   27"; }, kPatience)) << current_line();
  // A lone Esc is also the first byte of the arrow keys' sequences, so nothing is sent after it
  // until the menu is back.
  PressAndWait(
      t, "\x1b", [&] { return BarOn(t, 1) && ScreenHasText(t, "Notes From The Sysop"); },
      "Esc back to the menu with the submenu open");
}

// A paste of 10,000 bytes neither blocks the reader nor leaves it working through a
// backlog: the next key still acts at once.
TEST(Kvt8OnATerminal, AFloodOfInputLeavesTheMenuResponsive) {
  PtyTerminal t(testing::ReaderProgram());
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, kPatience));
  t.Send(std::string(10'000, 'j'));
  PressAndWait(
      t, "\x1b[B", [&] { return BarOn(t, 2); }, "Down after the flood");
}

TEST(Kvt8OnATerminal, RedirectedOutputGetsTheCreditsExactBytes) {
  PtyProgram program = testing::ReaderProgram();
  // Only standard output goes to the file; the menu must still appear on the pty.
  program.standard_output_file = ::testing::TempDir() + "kvt8_credits.out";
  PtyTerminal t(program);
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, kPatience));
  t.Send("\x1bx");  // Alt-X
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  std::ifstream in(program.standard_output_file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto text = data::Shipped().exit_text;
  // Raw bytes this time: carriage returns stay and no glyph is converted, unlike in CreditLines.
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{'$'});
  EXPECT_EQ(got, std::string(text.begin(), end));
  EXPECT_FALSE(t.Screen().AltScreen());
}

TEST(Kvt8OnATerminal, SigtermInTheMenuHandsTheTerminalBack) {
  PtyTerminal t(testing::ReaderProgram());
  // Taken from a fresh pty, because the reader may already have changed the modes of its own.
  const termios before = testing::FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, kPatience));
  // Shows that the reader did change the modes; without it the comparisons at the end could pass
  // with nothing restored.
  EXPECT_EQ(t.Modes().c_lflag & ICANON, 0u);
  ::kill(t.Pid(), SIGTERM);
  const auto status = t.WaitExit(kPatience);
  ASSERT_TRUE(status.has_value());
  t.Drain();
  // The reader must die by the signal itself, not exit with a code, so that its parent can see
  // what ended it.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  EXPECT_FALSE(t.Screen().AltScreen());
  EXPECT_TRUE(t.Screen().CursorVisible());
  const termios after = t.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(Kvt8WithoutATerminal, SaysSoOnOneLineAndFails) {
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();  // a new session has no controlling terminal
    // With all three standard files redirected and no controlling terminal, the reader has no
    // terminal left to find.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err[1], 2);
    if (::chdir(KVT8_MAGAZINE_DIR) != 0) _exit(126);
    ::execl(KVT8_EXECUTABLE, KVT8_EXECUTABLE, static_cast<char*>(nullptr));
    // _exit skips the exit handlers and stdio buffers copied from the test process. 126 and 127
    // would pass the nonzero check below, but the missing message fails the line count.
    _exit(127);
  }
  ::close(err[1]);
  std::string message;
  char buffer[256];
  // Reads until every write end is closed, which is why the parent closes its own first. Reading
  // before waitpid keeps a child with much to say from blocking on a full pipe.
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(message.back(), '\n');
  EXPECT_NE(message.find("terminal"), std::string::npos) << message;
}

}  // namespace
}  // namespace kvt8
