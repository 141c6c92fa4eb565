// Every way kvt8 can end, on a real pty behind an emulated terminal: by any signal
// that ends a process, with standard output a pipe that is full or has no reader,
// with a terminal that stops reading for a while, and while an audio output blocks
// for good. Each must leave the terminal as it was: the main screen, the cursor
// shown, the original modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_terminal.h"
#include "support/reader_program.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::FreshPtyModes;
using testing::PtyProgram;
using testing::PtyTerminal;

constexpr milliseconds kPatience{5000};
// How soon a signal must end a program that is blocked: well under a second
// normally, with room for a loaded machine.
constexpr milliseconds kPrompt{2000};

constexpr int kAnsiRed = 1;

// The main menu's highlight bar on row `row` (columns 2 to 23, on red).
bool BarOn(PtyTerminal& t, int row) {
  for (int column = 2; column <= 23; ++column) {
    if (t.Screen().At(row, column).background_index != kAnsiRed) return false;
  }
  return true;
}

// The main menu with its first item highlighted: the reader is up, in its loop.
bool MenuShown(PtyTerminal& t) { return t.Screen().AltScreen() && BarOn(t, 1); }

void ExpectTerminalHandedBack(PtyTerminal& t, const termios& before) {
  EXPECT_FALSE(t.Screen().AltScreen()) << "left on the alternate screen";
  EXPECT_TRUE(t.Screen().CursorVisible()) << "cursor left hidden";
  const termios after = t.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

void Sleep(PtyTerminal& t, milliseconds how_long) {
  t.WaitFor([] { return false; }, how_long);
}

// Some of the signals below dump core by default; no core files in the source tree.
void NoCoreFiles() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, RestoresTheTerminalAndEndsByThatSignal) {
  NoCoreFiles();
  const int signal_number = GetParam();
  PtyTerminal t(testing::ReaderProgram());
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience)) << "no main menu";
  ::kill(t.Pid(), signal_number);
  const auto status = t.WaitExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "still running after " << strsignal(signal_number);
  t.Drain();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << "status " << *status;
  ExpectTerminalHandedBack(t, before);
}

INSTANTIATE_TEST_SUITE_P(AnyThatEndsAProcess, EndingSignal,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                           SIGXFSZ, SIGSYS, SIGTRAP, SIGIO, SIGPWR, SIGSTKFLT),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// The viewer scrolls inside a scroll region, which stays set between frames: every
// way out of it, a suspend too, leaves the whole screen as the region (a line feed
// on row 23 moves the cursor down instead of scrolling rows 3 to 23).
bool WholeScreenIsTheScrollRegion(PtyTerminal& t) {
  t.Screen().Feed("\x1b[23;1H\n");
  return t.Screen().Cursor().row == 23;
}

bool InTheViewerAfterTwoLines(PtyTerminal& t) {
  return t.Screen().AltScreen() && t.Screen().Text(0, 2, 9) == "Article :" &&
         t.Screen().Text(0, 68, 5) == "    2";
}

enum class WayOut { kAltX, kSigterm, kSigsegv, kSuspend };

class WayOutOfTheViewer : public ::testing::TestWithParam<WayOut> {};

TEST_P(WayOutOfTheViewer, LeavesTheWholeScreenAsTheScrollRegion) {
  NoCoreFiles();
  PtyTerminal t(testing::ReaderProgram());
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
  t.Send("\r");
  ASSERT_TRUE(
      t.WaitFor([&] { return BarOn(t, 1) && t.Screen().At(2, 31).character != U' '; }, kPatience));
  t.Send("\r");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().Text(0, 2, 9) == "Article :"; }, kPatience));
  t.Send("\x1b[B\x1b[B");
  ASSERT_TRUE(t.WaitFor([&] { return InTheViewerAfterTwoLines(t); }, kPatience));
  switch (GetParam()) {
    case WayOut::kAltX:
      t.Send("\x1b");
      ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
      t.Send("\x1bx");
      break;
    case WayOut::kSigterm:
      ::kill(t.Pid(), SIGTERM);
      break;
    case WayOut::kSigsegv:
      ::kill(t.Pid(), SIGSEGV);
      break;
    case WayOut::kSuspend: {
      // A process on a pty of its own is never stopped (its group is orphaned): the
      // reader hands the terminal back and takes it again at once, so the bytes
      // show it.
      const std::size_t before_suspend = t.Output().size();
      ::kill(t.Pid(), SIGTSTP);
      ASSERT_TRUE(t.WaitFor(
          [&] { return t.Output().find("\x1b[?1049h", before_suspend) != std::string::npos; },
          kPatience));
      const std::string handed_back = t.Output().substr(before_suspend);
      const std::size_t main_screen = handed_back.find("\x1b[?1049l");
      ASSERT_NE(main_screen, std::string::npos) << "not handed back on suspend";
      EXPECT_NE(handed_back.substr(0, main_screen).find("\x1b[r"), std::string::npos)
          << "the region not reset on suspend";
      ASSERT_TRUE(t.WaitFor([&] { return InTheViewerAfterTwoLines(t); }, kPatience));
      t.Send("\x1b[B");  // a scroll after the resume sets the region again
      ASSERT_TRUE(t.WaitFor([&] { return t.Screen().Text(0, 68, 5) == "    3"; }, kPatience));
      ::kill(t.Pid(), SIGTERM);
      break;
    }
  }
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  t.Drain();
  ExpectTerminalHandedBack(t, before);
  EXPECT_TRUE(WholeScreenIsTheScrollRegion(t));
}

// The region is kept on the article's window from the first frame on, before any
// article is opened: a way out of the main menu resets it too.
TEST(WayOutOfTheMenu, LeavesTheWholeScreenAsTheScrollRegion) {
  PtyTerminal t(testing::ReaderProgram());
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
  EXPECT_NE(t.Output().find("\x1b[3;23r"), std::string::npos) << "no region in the first frame";
  ::kill(t.Pid(), SIGTERM);
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  t.Drain();
  ExpectTerminalHandedBack(t, before);
  EXPECT_TRUE(WholeScreenIsTheScrollRegion(t));
}

std::string WayOutName(const ::testing::TestParamInfo<WayOut>& way) {
  constexpr const char* kNames[] = {"AltX", "Sigterm", "Sigsegv", "Suspend"};
  return kNames[static_cast<int>(way.param)];
}

INSTANTIATE_TEST_SUITE_P(EachWay, WayOutOfTheViewer,
                         ::testing::Values(WayOut::kAltX, WayOut::kSigterm, WayOut::kSigsegv,
                                           WayOut::kSuspend),
                         WayOutName);

TEST(BrokenPipe, ASigpipeIsIgnored) {
  PtyTerminal t(testing::ReaderProgram());
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
  ::kill(t.Pid(), SIGPIPE);
  t.Send("\x1b[B");  // Down: the reader still answers
  EXPECT_TRUE(t.WaitFor([&] { return BarOn(t, 2); }, kPatience));
  EXPECT_FALSE(t.WaitExit(milliseconds(100)).has_value());
}

TEST(BrokenPipe, CreditsToAPipeWithoutAReaderEndWithCodeZero) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  ::close(pipe_fds[0]);  // nobody will ever read
  PtyProgram program = testing::ReaderProgram();
  program.standard_output_fd = pipe_fds[1];
  PtyTerminal t(program);
  ::close(pipe_fds[1]);
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
  t.Send("\x1bx");  // Alt-X
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  t.Drain();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  ExpectTerminalHandedBack(t, before);
}

// The credits go to a pipe that is full and never read: the write blocks for good,
// and the first SIGTERM must end it.
TEST(BlockedOutsideTheLoop, OneSigtermEndsTheCreditsWriteToAFullPipe) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  while (::write(pipe_fds[1], filler.data(), filler.size()) > 0) {
  }
  ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) & ~O_NONBLOCK);
  PtyProgram program = testing::ReaderProgram();
  program.standard_output_fd = pipe_fds[1];
  PtyTerminal t(program);
  ::close(pipe_fds[1]);
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
  t.Send("\x1bx");
  // The hand-back comes just before the credits.
  ASSERT_TRUE(t.WaitFor([&] { return !t.Screen().AltScreen(); }, milliseconds(10'000)));
  Sleep(t, milliseconds(300));
  ASSERT_FALSE(t.WaitExit(milliseconds(0)).has_value()) << "the credits' write did not block";
  ::kill(t.Pid(), SIGTERM);
  const auto status = t.WaitExit(kPrompt);
  ::close(pipe_fds[0]);
  ASSERT_TRUE(status.has_value()) << "one SIGTERM did not end it";
  t.Drain();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  ExpectTerminalHandedBack(t, before);
}

// Started with standard error closed, or all three standard files, and a sound
// card (SDL's disk audio) that M lets go of: the files the reader opens must not
// take those numbers, or whatever is done to "standard error" (letting the card
// go quiets it) is done to the terminal or the signal pipe instead. Alt-X must
// still end with the credits, a SIGTERM just after M by that signal.
struct ClosedFilesCase {
  const char* name;
  std::vector<int> closed;
  milliseconds sigterm_after_m;  // 0: Alt-X instead
};

class ClosedStandardFiles : public ::testing::TestWithParam<ClosedFilesCase> {};

TEST_P(ClosedStandardFiles, MusicOffThenTheReaderEndsAsItShould) {
  const ClosedFilesCase& c = GetParam();
  PtyProgram program = testing::ReaderProgram();
  program.environment.push_back({"SDL_AUDIODRIVER", "disk"});
  program.environment.push_back({"SDL_DISKAUDIOFILE", "/dev/null"});
  // Each buffer lasts 200 ms: letting the card go waits for SDL's audio thread that
  // long, time enough for the loop to meet whatever was done to standard error.
  program.environment.push_back({"SDL_DISKAUDIODELAY", "200"});
  program.closed_standard_fds = c.closed;
  PtyTerminal t(program);
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience)) << "no main menu";
  t.Send("m");
  if (c.sigterm_after_m > milliseconds(0)) {
    Sleep(t, c.sigterm_after_m);
    ::kill(t.Pid(), SIGTERM);
  } else {
    Sleep(t, milliseconds(300));
    t.Send("\x1bx");
  }
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value()) << "still running";
  t.Drain();
  if (c.sigterm_after_m > milliseconds(0)) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
  } else {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    // Standard output still open: the credits on the terminal.
    const bool output_open = std::find(c.closed.begin(), c.closed.end(), 1) == c.closed.end();
    if (output_open) {
      EXPECT_NE(t.Output().find("\u2588\u2588  \u2584\u2588\u2580"), std::string::npos);
    }
  }
  ExpectTerminalHandedBack(t, before);
}

INSTANTIATE_TEST_SUITE_P(
    AtStartUp, ClosedStandardFiles,
    ::testing::Values(ClosedFilesCase{"ErrorClosedAltX", {2}, milliseconds(0)},
                      ClosedFilesCase{"ErrorClosedSigterm", {2}, milliseconds(5)},
                      ClosedFilesCase{"AllClosedAltX", {0, 1, 2}, milliseconds(0)},
                      ClosedFilesCase{"AllClosedSigterm", {0, 1, 2}, milliseconds(5)},
                      ClosedFilesCase{"AllClosedSigtermLater", {0, 1, 2}, milliseconds(300)}),
    [](const auto& test) { return std::string(test.param.name); });

// With too few file descriptors for the signal pipe (4, 5) or the wake event (6)
// beside the terminal: one line and status 71, and the terminal never touched.
class FewFileDescriptors : public ::testing::TestWithParam<int> {};

TEST_P(FewFileDescriptors, OneLineAnd71WithTheTerminalUntouched) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime needs descriptors of its own (it probes memory through a
  // pipe before it reports a bad vtable), so at these limits it reports faults that
  // are its own. The normal build runs this test.
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  PtyProgram program = testing::ReaderProgram();
  program.open_files_limit = GetParam();
  PtyTerminal t(program);
  const termios before = FreshPtyModes();
  const auto status = t.WaitExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "still running with " << GetParam() << " files";
  t.Drain();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 71) << "status " << *status;
  const std::string& output = t.Output();
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "the terminal was written to: " << output;
  EXPECT_EQ(output.rfind("kvt8: ", 0), 0u) << output;
  EXPECT_NE(output.find("Too many open files"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  const termios after = t.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(UlimitN, FewFileDescriptors, ::testing::Values(4, 5, 6));

// The credits cannot be written (a full disk): one line of the reader's own after
// the terminal is handed back, and EX_IOERR, never a silent 0.
TEST(FullOutput, ACreditsWriteThatFailsIsOneLineAnd74) {
  PtyProgram program = testing::ReaderProgram();
  program.standard_output_file = "/dev/full";
  PtyTerminal t(program);
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
  t.Send("\x1bx");
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  t.Drain();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 74) << "status " << *status;
  const std::string& output = t.Output();
  const std::size_t said =
      output.find("kvt8: cannot write the credits to standard output: No space left on device\r\n");
  ASSERT_NE(said, std::string::npos) << output;
  EXPECT_GT(said, output.rfind("\x1b[?1049l")) << "the line came before the hand-back";
  ExpectTerminalHandedBack(t, before);
}

// SDL's disk audio writes to a FIFO nobody reads: opening the output blocks for
// good, in the output's own thread. The reader draws its menu all the same, and
// ends as ever: Alt-X with the credits and 0 within a second of the hand-back
// (the output's thread left where it is), one SIGTERM by that signal.
struct BlockedAudioCase {
  const char* name;
  bool by_sigterm;
};

class AudioOpenThatBlocks : public ::testing::TestWithParam<BlockedAudioCase> {};

TEST_P(AudioOpenThatBlocks, HoldsNeitherTheMenuNorTheEnd) {
  const std::string fifo = ::testing::TempDir() + "kvt8_audio_fifo_" + std::to_string(::getpid());
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  PtyProgram program = testing::ReaderProgram();
  program.environment.emplace_back("SDL_AUDIODRIVER", "disk");
  program.environment.emplace_back("SDL_DISKAUDIOFILE", fifo);
  PtyTerminal t(program);
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience))
      << "the menu waited for the audio output";
  std::optional<int> status;
  if (GetParam().by_sigterm) {
    ::kill(t.Pid(), SIGTERM);
    status = t.WaitExit(kPrompt);
    ASSERT_TRUE(status.has_value()) << "one SIGTERM did not end it";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
  } else {
    t.Send("\x1bx");
    ASSERT_TRUE(t.WaitFor([&] { return !t.Screen().AltScreen(); }, kPatience));
    const auto handed_back = std::chrono::steady_clock::now();
    status = t.WaitExit(milliseconds(3000));
    ASSERT_TRUE(status.has_value()) << "the audio output held the end";
    EXPECT_LE(std::chrono::steady_clock::now() - handed_back, milliseconds(1000));
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  }
  std::remove(fifo.c_str());
  t.Drain();
  ExpectTerminalHandedBack(t, before);
}

INSTANTIATE_TEST_SUITE_P(BlockedOutsideTheLoop, AudioOpenThatBlocks,
                         ::testing::Values(BlockedAudioCase{"AltX", false},
                                           BlockedAudioCase{"Sigterm", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// Bytes the program has written that the terminal has not read yet.
int Unread(PtyTerminal& t) {
  int n = 0;
  ::ioctl(t.Master(), FIONREAD, &n);
  return n;
}

// The terminal stops reading while the reader pages through an article (its
// output fills the pty), the reader is told to leave, and the terminal only
// resumes reading well after the exit pause: the modes must still come back.
TEST(SlowTerminal, StillGetsItsModesBackWhenItResumesReading) {
  PtyTerminal t(testing::ReaderProgram());
  const termios before = FreshPtyModes();
  ASSERT_TRUE(t.WaitFor([&] { return MenuShown(t); }, kPatience));
  t.Send("\r");
  ASSERT_TRUE(t.WaitFor(
      [&] {
        for (int row = 0; row < 25; ++row) {
          if (t.Screen().Text(row, 0, 80).find("Notes From The Sysop") != std::string::npos)
            return true;
        }
        return false;
      },
      kPatience))
      << "submenu";
  t.Send("\r");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().Text(0, 2, 9) == "Article :"; }, kPatience))
      << "viewer";
  // From here on nothing is read. Page down and up, a page of text each time, far
  // more than the pty holds (about 64 KiB).
  for (int key = 0; key < 200; ++key) {
    t.Send(key % 2 == 0 ? "\x1b[6~" : "\x1b[5~");
    ::usleep(10'000);
  }
  ASSERT_GE(Unread(t), 4095) << "the pty did not fill";
  t.Send("\x1b");  // Esc: back to the menu
  ::usleep(300'000);
  t.Send("\x1bx");      // Alt-X
  ::usleep(7'000'000);  // the exit pause and then some, still not reading
  const auto status = t.WaitExit(milliseconds(10'000));
  ASSERT_TRUE(status.has_value());
  t.Drain();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  ExpectTerminalHandedBack(t, before);
}

}  // namespace
}  // namespace kvt8
