// A stack overflow while the terminal is in the reader's modes: the crash handler
// runs on a stack of its own and gives the terminal back (main screen, cursor
// shown, the original modes, the keyboard mode off) before the process dies by
// SIGSEGV. The overflow comes from a small test program that takes the terminal
// as the reader does (overflow_on_terminal.cpp).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "support/pty_terminal.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;

struct OverflowCase {
  const char* mode;
  const char* keyboard_on;
  const char* keyboard_off;
};

class StackOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(StackOverflow, TheCrashHandlerGivesTheTerminalBack) {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const OverflowCase& c = GetParam();
  testing::PtyProgram program;
  program.argv = {OVERFLOW_ON_TERMINAL, c.mode};
  program.environment = {{"TERM", "xterm-256color"}};
  testing::PtyTerminal t(program);
  const termios before = testing::FreshPtyModes();
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value()) << "still running";
  t.Drain();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << "status " << *status;
  const std::string& output = t.Output();
  const std::size_t on = output.rfind(c.keyboard_on);
  ASSERT_NE(on, std::string::npos) << "the keyboard mode was never set";
  EXPECT_NE(output.find(c.keyboard_off, on), std::string::npos) << "the keyboard mode left on";
  EXPECT_FALSE(t.Screen().AltScreen()) << "left on the alternate screen";
  EXPECT_TRUE(t.Screen().CursorVisible()) << "cursor left hidden";
  const termios after = t.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "echo and line editing not back";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

INSTANTIATE_TEST_SUITE_P(InEachKeyboardMode, StackOverflow,
                         ::testing::Values(OverflowCase{"kitty", "\x1b[>11u", "\x1b[<u"},
                                           OverflowCase{"modify-other-keys", "\x1b[>4;2m",
                                                        "\x1b[>4m"}),
                         [](const auto& test) {
                           return std::string(test.param.mode[0] == 'k' ? "Kitty"
                                                                        : "ModifyOtherKeys");
                         });

}  // namespace
}  // namespace kvt8
