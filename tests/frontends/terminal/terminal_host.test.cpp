/*
 * Runs a real TerminalHost on the slave end of a pty while the test plays the terminal on the
 * master end. Typed bytes go in through the master and come out of the host's wait as scan codes;
 * what the host draws is read from the master into an emulator, whose cells are then checked. The
 * emulator knows only what has been pumped into it, so a test pumps before it looks at the screen.
 * Standard output is a separate pipe, and a second fixture lets the host handle signals that the
 * test raises in its own process.
 */
#include "frontends/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/vterm_screen.h"

namespace kvt8::terminal {
namespace {

using std::chrono::milliseconds;

struct RecordingSink final : platform::ScanCodeSink {
  void DeliverScanCode(std::uint8_t byte) override { bytes.push_back(byte); }
  std::vector<std::uint8_t> bytes;
};

// A host on one end of a pty, an emulated terminal on the other.
class HostOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pty opens at the size the emulator is built with, so both agree on rows and columns from
    // the start.
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    ASSERT_EQ(::openpty(&master_, &slave, nullptr, nullptr, &size), 0);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(::pipe(stdout_pipe_), 0);
    ::fcntl(stdout_pipe_[0], F_SETFL, O_NONBLOCK);
    TerminalHostOptions options;
    options.standard_output_fd = stdout_pipe_[1];
    // Read once, here, so a derived fixture must set the flag before SetUp runs.
    options.handle_signals = handle_signals_;
    host_.emplace(TerminalDevice(slave), options);
    slave_ = slave;
  }
  void TearDown() override {
    // The host goes first, while the master and the pipe are still open, so that whatever it
    // writes on its way out has somewhere to go.
    host_.reset();
    ::close(master_);
    ::close(stdout_pipe_[0]);
    ::close(stdout_pipe_[1]);
  }

  // Everything the host has written to the terminal so far, into the emulator.
  void Pump() {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      // The master is non-blocking: once it is drained, read returns -1 and the loop ends. On a
      // blocking descriptor this last read would hang the test.
      if (n <= 0) return;
      terminal_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  termios SlaveModes() const {
    // On Linux, asking the master gives the modes of the slave side, which are the ones the host
    // sets.
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }
  // The terminal and the emulator change size; the host hears of it by SIGWINCH.
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
    terminal_.Resize(rows, columns);
    // The new size is in place before the signal, so the host finds it when it looks. The emulator
    // is resized before Pump, so the redraw lands on a grid of the right shape.
    std::raise(SIGWINCH);
    WaitOnce(milliseconds(50));
    Pump();
  }
  std::vector<std::uint8_t> WaitOnce(milliseconds limit) {
    RecordingSink sink;
    // The deadline is a point on the host's own clock, not a duration.
    host_->WaitForInput(sink, host_->Now() + limit);
    return sink.bytes;
  }

  bool handle_signals_ = false;
  int master_ = -1;
  int slave_ = -1;
  int stdout_pipe_[2] = {-1, -1};
  std::optional<TerminalHost> host_;
  testing::VtermScreen terminal_{25, 80};
};

TEST_F(HostOnPty, TakesTheTerminalAndShowsWhatIsPresented) {
  screen::TextScreen s;
  // A cell takes two bytes, character and attribute, hence the step of 2.
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
    s.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, 0x07);
  s.WriteCell(screen::OffsetOf(1, 2), 0x10, 0x4F);
  host_->Present(s);
  Pump();
  EXPECT_TRUE(terminal_.AltScreen());
  EXPECT_FALSE(terminal_.CursorVisible());
  EXPECT_EQ(terminal_.Text(1, 2, 1), "►");
  EXPECT_EQ(terminal_.At(1, 2).background_index, 1);  // VGA red is ANSI 1
  const termios modes = SlaveModes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);

  const std::size_t before = host_->BytesWritten();
  host_->Present(s);
  EXPECT_EQ(host_->BytesWritten(), before);  // nothing changed, nothing sent
}

TEST_F(HostOnPty, KeysBecomeScanCodesAndReleaseThemselves) {
  Type("\x1b[B");
  // Down is E0 50. A terminal reports no key releases, so the next wait yields one made up by the
  // host: 0x50 with bit 7 set is 0xD0.
  EXPECT_EQ(WaitOnce(milliseconds(2000)), (std::vector<std::uint8_t>{0xE0, 0x50}));
  EXPECT_EQ(WaitOnce(milliseconds(2000)), (std::vector<std::uint8_t>{0xE0, 0xD0}));
  Type("\x1bx");
  EXPECT_EQ(WaitOnce(milliseconds(2000)), (std::vector<std::uint8_t>{0x38, 0x2D}));
  Type("\x1b");
  // Alt and X still count as held when Esc arrives, so their releases (0x2D and 0x38 with bit 7
  // set) come before Esc's 0x01.
  EXPECT_EQ(WaitOnce(milliseconds(2000)), (std::vector<std::uint8_t>{0xAD, 0xB8, 0x01}));
}

TEST_F(HostOnPty, WaitEndsAtItsDeadlineOrWhenWoken) {
  EXPECT_TRUE(WaitOnce(milliseconds(20)).empty());
  // The thread may call Wake before or after the wait begins. The wait has no deadline, so the
  // test ends only if the wake counts in both cases.
  std::thread waker([this] { host_->Wake(); });
  RecordingSink sink;
  EXPECT_FALSE(host_->WaitForInput(sink, std::nullopt));
  waker.join();
}

TEST_F(HostOnPty, HandingTheDisplayBackHandsTheTerminalBackAndCreditsFollow) {
  host_->VideoModeSet(platform::DisplayHandover::kTake);
  host_->VideoModeSet(platform::DisplayHandover::kHandBack);
  Pump();
  EXPECT_FALSE(terminal_.AltScreen());
  EXPECT_TRUE(terminal_.CursorVisible());
  EXPECT_NE(SlaveModes().c_lflag & ICANON, 0u);
  // Standard output is a pipe here: the exact bytes, nothing added.
  const std::vector<std::uint8_t> credits = {'\r', 0xDB, 0xDC, '\n', '\r', 'K', 'V', 'T'};
  host_->WriteStandardOutput(credits);
  host_.reset();
  // Larger than the eight bytes expected, so extra output would show up as a mismatch.
  std::vector<std::uint8_t> got(64);
  const ssize_t n = ::read(stdout_pipe_[0], got.data(), got.size());
  ASSERT_GT(n, 0);
  got.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(got, credits);
}

class HostOnPtyWithSignals : public HostOnPty {
 protected:
  // The constructor runs before SetUp, which passes the flag on to the host.
  HostOnPtyWithSignals() { handle_signals_ = true; }
};

TEST_F(HostOnPtyWithSignals, TooSmallShowsANoticeOnlyQuitKeysActAndTheScreenComesBackCentred) {
  screen::TextScreen s;
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
    s.WriteCell(static_cast<screen::ScreenOffset>(i), 'x', 0x1B);
  host_->Present(s);
  Pump();
  Resize(20, 60);
  EXPECT_NE(terminal_.Text(0, 0, 60).find("80x24"), std::string::npos) << terminal_.Text(0, 0, 60);
  std::string notice;
  // The notice may wrap at 60 columns, so four rows are joined before the search.
  for (int row = 0; row < 4; ++row) notice += terminal_.Text(row, 0, 60) + " ";
  EXPECT_NE(notice.find("Alt-X"), std::string::npos) << notice;

  // Keys typed at the notice are dropped, not kept for later; Alt-X still acts.
  Type("\x1b[Bq\r");
  EXPECT_TRUE(WaitOnce(milliseconds(150)).empty());
  Type("\x1bx");
  EXPECT_EQ(WaitOnce(milliseconds(2000)), (std::vector<std::uint8_t>{0x38, 0x2D}));
  EXPECT_EQ(WaitOnce(milliseconds(2000)),
            (std::vector<std::uint8_t>{0xAD, 0xB8}));  // made-up release

  s.WriteCell(screen::OffsetOf(24, 79), 'y', 0x4F);  // the program carries on meanwhile
  host_->Present(s);
  Resize(30, 100);  // centred: rows 2 to 26, columns 10 to 89
  EXPECT_EQ(terminal_.Text(2, 10, 80), std::string(80, 'x'));
  // Terminal row 26 is screen row 24 and columns 88 and 89 are screen columns 78 and 79, so the
  // 'y' presented while the notice was up must be here.
  EXPECT_EQ(terminal_.Text(26, 88, 2), "xy");
  EXPECT_EQ(terminal_.Text(0, 0, 100), std::string(100, ' '));
  EXPECT_EQ(terminal_.At(0, 0).background_index, 0);  // the margin, in the black border
  host_->SetBorderColour(15);
  Pump();
  EXPECT_EQ(terminal_.At(0, 0).background_index, 15);
  EXPECT_EQ(terminal_.At(10, 95).background_index, 15);
  EXPECT_EQ(terminal_.Text(2, 10, 80), std::string(80, 'x'));

  // Exactly 24 rows: the screen's last row is left out, nothing is refused.
  Resize(24, 80);
  EXPECT_EQ(terminal_.Text(0, 0, 80), std::string(80, 'x'));
  EXPECT_EQ(terminal_.Text(23, 0, 80), std::string(80, 'x'));
  Type("\x1b[B");
  EXPECT_EQ(WaitOnce(milliseconds(2000)), (std::vector<std::uint8_t>{0xE0, 0x50}));
}

// The notice fits any width: its lines are never wider than the terminal and
// together say everything, however narrow the terminal is.
TEST(SizeNotice, WrapsToTheTerminalsWidth) {
  const std::vector<std::string> wide = SizeNoticeLines(200, 10);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_NE(wide[0].find("200x10"), std::string::npos);
  for (int columns : {79, 40, 12, 7, 1}) {
    std::string joined;
    for (const std::string& line : SizeNoticeLines(columns, 5)) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << columns << ": " << line;
      joined += line;
    }
    std::string expected = wide[0];
    expected.replace(expected.find("200x10"), 6, std::to_string(columns) + "x5");
    // Wrapping may drop or pad spaces at line ends, so both texts are compared without them; a
    // missing or repeated letter still shows.
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected) << columns;
  }
}

TEST_F(HostOnPtyWithSignals, TerminatingSignalEndsTheWait) {
  // Raised before the wait starts, so the host must remember the signal. Without its handler,
  // SIGTERM's default action would end the test program.
  std::raise(SIGTERM);
  RecordingSink sink;
  try {
    host_->WaitForInput(sink, std::nullopt);
    FAIL() << "the wait went on after SIGTERM";
  } catch (const TerminatedBySignal& ended) {
    EXPECT_EQ(ended.signal_number, SIGTERM);
  }
}

}  // namespace
}  // namespace kvt8::terminal
