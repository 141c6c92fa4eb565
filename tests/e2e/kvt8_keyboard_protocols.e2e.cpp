// kvt8 on a pty whose other end plays a terminal that answers the start-up query:
// one that speaks the kitty keyboard protocol (press, repeat and release events
// for every key) and one that only gives its device attributes, as xterm does.
// What the reader turns on, how keys act with real releases, and that every mode
// is turned off again on the way out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "support/pty_process.h"
#include "support/reader_program.h"
#include "support/vterm_screen.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::PtyProcess;
using testing::PtyProgram;

constexpr milliseconds kPatience{5000};
constexpr int kAnsiRed = 1;

// Every query ends with the device attributes' (the first asks for modes' states
// before it).
constexpr char kQuery[] = "\x1b[c";
constexpr char kKittyPush[] = "\x1b[>11u";
constexpr char kKittyPop[] = "\x1b[<u";
constexpr char kXtermOn[] = "\x1b[>4;2m\x1b[?1036h";
constexpr char kXtermOff[] = "\x1b[>4m\x1b[?1036l";
constexpr char kMainScreen[] = "\x1b[?1049l";

// The terminal: an emulated screen, and the answers sent the moment each query
// comes, the first answer to the first query and so on.
class ScriptedTerminal {
 public:
  explicit ScriptedTerminal(std::vector<std::string> answers)
      : answers_(std::move(answers)),
        process_(testing::ReaderProgram(), [this](std::string_view bytes) { Take(bytes); }) {}

  const std::string& Output() const { return output_; }
  testing::VtermScreen& Screen() { return screen_; }
  pid_t Pid() const { return process_.Pid(); }
  void Send(std::string_view bytes) { process_.Send(bytes); }
  bool WaitFor(const std::function<bool()>& done, milliseconds timeout = kPatience) {
    return process_.WaitFor(done, timeout);
  }
  bool OutputHas(const std::string& bytes, std::size_t from = 0) const {
    return output_.find(bytes, from) != std::string::npos;
  }
  // Takes what comes for `how_long`, whatever it is.
  void Idle(milliseconds how_long) {
    process_.WaitFor([] { return false; }, how_long);
  }
  std::optional<int> WaitExit() {
    const auto status = process_.WaitExit(milliseconds(10'000));
    while (process_.Pump(milliseconds(100))) {
    }
    return status;
  }

  bool MenuShown() {
    for (int column = 2; column <= 23; ++column) {
      if (screen_.At(1, column).background_index != kAnsiRed) return false;
    }
    return screen_.AltScreen();
  }
  bool ScreenHas(const std::string& text) {
    for (int row = 0; row < 25; ++row) {
      if (screen_.Text(row, 0, 80).find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool ViewerShown() { return screen_.Text(0, 2, 9) == "Article :"; }
  std::string CurrentLine() { return screen_.Text(0, 68, 5); }

 private:
  void Take(std::string_view bytes) {
    output_.append(bytes);
    screen_.Feed(bytes);
    std::size_t at;
    while (answered_ < answers_.size() &&
           (at = output_.find(kQuery, search_from_)) != std::string::npos) {
      search_from_ = at + 1;
      process_.Send(answers_[answered_++]);
    }
  }

  std::vector<std::string> answers_;
  std::size_t answered_ = 0;
  std::size_t search_from_ = 0;
  std::string output_;
  testing::VtermScreen screen_{25, 80};
  PtyProcess process_;  // last: its output handler uses the members above
};

// The last hand-back turned `off` on after the last `on`, and before the main
// screen came back.
void ExpectTurnedOffOnTheWayOut(const std::string& output, const std::string& on,
                                const std::string& off) {
  const std::size_t last_on = output.rfind(on);
  const std::size_t main_screen = output.rfind(kMainScreen);
  ASSERT_NE(last_on, std::string::npos);
  ASSERT_NE(main_screen, std::string::npos) << "the alternate screen was never left";
  const std::size_t last_off = output.rfind(off, main_screen);
  ASSERT_NE(last_off, std::string::npos) << "not turned off";
  EXPECT_GT(last_off, last_on);
}

// Kitty's forms: a press, a repeat, a release.
std::string Press(const std::string& code, const std::string& final_byte = "u") {
  return "\x1b[" + code + final_byte;
}
std::string Repeat(const std::string& code, const std::string& final_byte = "u") {
  return "\x1b[" + code + ";1:2" + final_byte;
}
std::string Release(const std::string& code, const std::string& final_byte = "u") {
  return "\x1b[" + code + ";1:3" + final_byte;
}
std::string Tap(const std::string& code) { return Press(code) + Release(code); }

TEST(Kvt8OnAKittyTerminal, HeldKeysActAsOnAPcAndTheFlagsArePoppedAtExit) {
  ScriptedTerminal t({"\x1b[?0u\x1b[?62;22c", "\x1b[?11u\x1b[?62;22c"});
  ASSERT_TRUE(t.WaitFor([&] { return t.MenuShown(); })) << "no main menu";
  EXPECT_TRUE(t.OutputHas(kKittyPush));
  EXPECT_FALSE(t.OutputHas(kXtermOn));

  t.Send(Tap("13"));  // Enter: the first section
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenHas("Notes From The Sysop"); })) << "no submenu";
  t.Send(Tap("13"));  // the first article
  ASSERT_TRUE(t.WaitFor([&] { return t.ViewerShown() && t.CurrentLine() == "    0"; }))
      << t.CurrentLine();

  // Grey Up held at the top keeps Down from acting, for as long as Up is down.
  t.Send(Press("", "A"));
  t.Send(Press("", "B"));
  t.Idle(milliseconds(400));
  EXPECT_EQ(t.CurrentLine(), "    0") << "Down acted while Up was held";
  t.Send(Release("1", "A"));
  EXPECT_TRUE(t.WaitFor([&] { return t.CurrentLine() == "    1"; })) << t.CurrentLine();
  // Down still held: each repeat is one more line, and the release ends it.
  t.Send(Repeat("1", "B") + Repeat("1", "B") + Repeat("1", "B"));
  EXPECT_TRUE(t.WaitFor([&] { return t.CurrentLine() == "    4"; })) << t.CurrentLine();
  t.Send(Release("1", "B"));
  // The keypad's arrows are not the grey ones: nothing in the viewer.
  t.Send(Tap("57420") + Tap("57421"));
  t.Idle(milliseconds(300));
  EXPECT_EQ(t.CurrentLine(), "    4");

  t.Send(Tap("27"));  // Esc, alone: no wait to tell it from a sequence
  ASSERT_TRUE(t.WaitFor([&] { return t.MenuShown() && !t.ViewerShown(); }))
      << "Esc did not leave the viewer";

  // A suspend pops the flags, the resume pushes them again.
  const std::size_t before_suspend = t.Output().size();
  ::kill(t.Pid(), SIGTSTP);
  EXPECT_TRUE(t.WaitFor([&] { return t.OutputHas(kKittyPop, before_suspend); }))
      << "not popped on suspend";
  ::kill(t.Pid(), SIGCONT);
  EXPECT_TRUE(t.WaitFor([&] { return t.OutputHas(kKittyPush, before_suspend); }))
      << "not pushed on resume";
  ASSERT_TRUE(t.WaitFor([&] { return t.MenuShown(); }));

  // Alt-X, from the Alt key's own events and the modifier bits.
  t.Send(Press("57443;3") + Press("120;3") + Release("120;3") + Release("57443;3"));
  const auto status = t.WaitExit();
  ASSERT_TRUE(status.has_value()) << "Alt-X did not end the reader";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(t.Screen().AltScreen());
  ExpectTurnedOffOnTheWayOut(t.Output(), kKittyPush, kKittyPop);
}

TEST(Kvt8OnAKittyTerminal, ASignalPopsTheFlagsToo) {
  ScriptedTerminal t({"\x1b[?1u\x1b[?62c", "\x1b[?11u\x1b[?62c"});
  ASSERT_TRUE(t.WaitFor([&] { return t.MenuShown() && t.OutputHas(kKittyPush); }));
  ::kill(t.Pid(), SIGTERM);
  const auto status = t.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  EXPECT_FALSE(t.Screen().AltScreen());
  ExpectTurnedOffOnTheWayOut(t.Output(), kKittyPush, kKittyPop);
}

// xterm answers the attributes only: modifyOtherKeys and meta-sends-escape go on,
// and its default Alt, 8-bit meta as UTF-8, still quits.
TEST(Kvt8OnAnXtermLikeTerminal, TurnsOnModifyOtherKeysAndAltAsEightBitMetaQuits) {
  ScriptedTerminal t({"\x1b[?64;1;2;6;9;15;18;21;22c"});
  ASSERT_TRUE(t.WaitFor([&] { return t.MenuShown(); })) << "no main menu";
  EXPECT_TRUE(t.OutputHas(kXtermOn));
  EXPECT_FALSE(t.OutputHas(kKittyPush));
  t.Send("\xc3\xb8");  // U+00F8: 'x' with its top bit set
  const auto status = t.WaitExit();
  ASSERT_TRUE(status.has_value()) << "8-bit meta Alt-X did not end the reader";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(t.Screen().AltScreen());
  ExpectTurnedOffOnTheWayOut(t.Output(), kXtermOn, kXtermOff);
}

// A terminal that starts with meta-sends-escape on, as VTE's do, and one that
// starts with it off: each gets it back as it was, on a normal exit, after an
// ending signal and after a crash; and what else they reported too.
TEST(Kvt8OnATerminalThatReportsItsModes, GivesEachBackAsItWasOnEveryWayOut) {
  struct WayOut {
    const char* name;
    std::function<void(ScriptedTerminal&)> take;
    std::function<bool(int)> status_ok;
  } ways_out[] = {
      {"Alt-X", [](ScriptedTerminal& t) { t.Send("\x1bx"); },
       [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }},
      {"SIGTERM", [](ScriptedTerminal& t) { ::kill(t.Pid(), SIGTERM); },
       [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM; }},
      {"a crash", [](ScriptedTerminal& t) { ::kill(t.Pid(), SIGSEGV); },
       [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV; }},
  };
  struct Start {
    const char* name;
    std::string reports;
    std::string meta_back, cursor_back;
  } starts[] = {
      {"meta-sends-escape on", "\x1b[?1036;1$y\x1b[?25;1$y", "\x1b[?1036h", "\x1b[?25h"},
      {"meta-sends-escape off, no cursor", "\x1b[?1036;2$y\x1b[?25;2$y", "\x1b[?1036l",
       "\x1b[?25l"},
  };
  for (const Start& start : starts) {
    for (const WayOut& way : ways_out) {
      SCOPED_TRACE(std::string(start.name) + ", " + way.name);
      ScriptedTerminal t({start.reports + "\x1b[?64;1;2;6;9;15;18;21;22c"});
      ASSERT_TRUE(t.WaitFor([&] { return t.MenuShown(); })) << "no main menu";
      EXPECT_TRUE(t.OutputHas(kXtermOn));
      way.take(t);
      const auto status = t.WaitExit();
      ASSERT_TRUE(status.has_value());
      EXPECT_TRUE(way.status_ok(*status)) << *status;
      EXPECT_FALSE(t.Screen().AltScreen());
      ExpectTurnedOffOnTheWayOut(t.Output(), kXtermOn, std::string("\x1b[>4m") + start.meta_back);
      // The cursor as it was, after the main screen came back.
      EXPECT_NE(t.Output().find(start.cursor_back, t.Output().rfind(kMainScreen)),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kvt8
