#include "frontends/terminal/keyboard_protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_host.h"

namespace kvt8::terminal {
namespace {

using std::chrono::milliseconds;

platform::Nanoseconds SteadyNow() {
  return std::chrono::duration_cast<platform::Nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// A pty: the code under test has the terminal's end, the test plays the terminal.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() { ::close(master_); }
  // The terminal's end, to be taken over by a TerminalDevice.
  int TakeSlave() { return std::exchange(slave_, -1); }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the program has written to the terminal since the last call.
  std::string Written() {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// The start-up negotiation on `device`, the terminal answering with `answers`;
// the keys typed meanwhile go to `typed`.
KeyboardMode Negotiate(Pty& pty, TerminalDevice& device, const std::string& answers,
                       std::vector<KeyEvent>& typed) {
  device.TakeInput();
  pty.Type(answers);
  KeyParser parser;
  return NegotiateKeyboardMode(device, parser, -1, SteadyNow, typed);
}

// The start-up query: the kitty flags, the modes the reader changes (DECRQM), the
// device attributes; and the reader's modes, set only once it is answered.
const std::string kStartupQuery =
    "\x1b[?u\x1b[?1049$p\x1b[?25$p\x1b[?7$p\x1b[?66$p\x1b[?1036$p\x1b[c";
const std::string kEnterModes = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=";

// What the terminal answers to the query (typed ahead, so no answer is late), and
// what comes of it: the mode, what is turned on, and the keys typed meanwhile.
TEST(KeyboardNegotiation, TheAnswerChoosesTheModeAndTypedKeysAreKept) {
  const std::string query = "\x1b[?u\x1b[c";
  const std::string first = kStartupQuery + kEnterModes;
  const std::string kitty_on = "\x1b[>11u", kitty_off = "\x1b[<u";
  const std::string xterm_on = "\x1b[>4;2m\x1b[?1036h";
  struct Case {
    const char* name;
    std::string answers;  // to both queries, where a second one is asked
    KeyboardMode mode;
    std::string written;
    std::vector<KeyEvent> typed;
  } cases[] = {
      {"kitty answers, and its flags take",
       "\x1b[?0u\x1b[?62;22c\x1b[?11u\x1b[?62;22c",
       KeyboardMode::kKitty,
       first + kitty_on + query,
       {}},
      {"xterm answers the attributes only",
       "\x1b[?64;1;2c",
       KeyboardMode::kModifyOtherKeys,
       first + xterm_on,
       {}},
      {"nothing answers", "", KeyboardMode::kModifyOtherKeys, first + xterm_on, {}},
      {"the flags do not take the event types",
       "\x1b[?0u\x1b[?62c\x1b[?1u\x1b[?62c",
       KeyboardMode::kModifyOtherKeys,
       first + kitty_on + query + kitty_off + xterm_on,
       {}},
      {"the second query goes unanswered",
       "\x1b[?0u\x1b[?62c",
       KeyboardMode::kModifyOtherKeys,
       first + kitty_on + query + kitty_off + xterm_on,
       {}},
      {"keys typed around the answers",
       "j\x1b[?1u\x1b[Bk\x1b[?62c\x1b[?11ul\x1b[?62c",
       KeyboardMode::kKitty,
       first + kitty_on + query,
       {KeyEvent{KeyStroke{0x24}}, KeyEvent{KeyStroke{0x50, true}, KeyAction::kPress},
        KeyEvent{KeyStroke{0x25}}, KeyEvent{KeyStroke{0x26}}}},
  };
  for (const Case& c : cases) {
    Pty pty;
    TerminalDevice device(pty.TakeSlave());
    std::vector<KeyEvent> typed;
    EXPECT_EQ(Negotiate(pty, device, c.answers, typed), c.mode) << c.name;
    EXPECT_EQ(device.GetKeyboardMode(), c.mode) << c.name;
    EXPECT_EQ(pty.Written(), c.written) << c.name;
    EXPECT_EQ(typed, c.typed) << c.name;
  }
}

// Every way the terminal is handed back turns the keyboard mode off before the
// main screen comes back (the kitty flags are kept per screen); a resume turns it
// on again.
TEST(KeyboardNegotiation, TheModeIsOffOnEveryWayOutAndOnAgainAfterAResume) {
  struct Case {
    KeyboardMode mode;
    std::string on, off;
  } cases[] = {
      {KeyboardMode::kKitty, "\x1b[>11u", "\x1b[<u"},
      {KeyboardMode::kModifyOtherKeys, "\x1b[>4;2m\x1b[?1036h", "\x1b[>4m\x1b[?1036l"},
  };
  const std::string main_screen = "\x1b[?1049l";
  for (const Case& c : cases) {
    Pty pty;
    TerminalDevice device(pty.TakeSlave());
    device.Enter();
    device.SetKeyboardMode(c.mode);
    EXPECT_NE(pty.Written().find(c.on), std::string::npos);

    device.Leave(TerminalDevice::Goodbye::kKeepScreen);  // a suspend
    std::string left = pty.Written();
    EXPECT_EQ(left.find(c.off), 0u) << left;
    EXPECT_NE(left.find(main_screen), std::string::npos);

    device.Enter();  // the resume
    EXPECT_NE(pty.Written().find(c.on), std::string::npos);

    device.Enter();  // a resume after SIGSTOP, with no Leave before it
    const std::string again = pty.Written();
    if (c.mode == KeyboardMode::kKitty) {  // one push of ours on the stack, never two
      EXPECT_NE(again.find(c.off), std::string::npos) << again;
      EXPECT_LT(again.find(c.off), again.find(c.on)) << again;
    } else {
      EXPECT_NE(again.find(c.on), std::string::npos) << again;
    }

    TerminalDevice::RestoreFromSignalHandler();  // a crash
    left = pty.Written();
    EXPECT_EQ(left.find(c.off), 1u) << left;  // after the CAN that ends any cut sequence
    EXPECT_LT(left.find(c.off), left.find(main_screen)) << left;
  }
}

// A terminal that starts with meta-sends-escape on (as VTE's do) gets it back on,
// one that starts with it off gets it back off, and so for every mode the reader
// changes and the terminal reports; what it does not report goes back to the usual
// default. The same bytes on every way out: Leave, the crash handler, the host.
// The attributes go back with the whole screen as the scroll region.
TEST(TerminalModes, EachGoesBackAsTheTerminalReportedIt) {
  const std::string xterm_keys_off = "\x1b[>4m";
  const std::string attributes = "\x1b[0m\x1b(B\x1b[r";
  const std::string usual_screen_modes = "\x1b>\x1b[?7h\x1b[?1049l\x1b[?25h";
  struct Case {
    const char* name;
    std::string answers;
    std::string given_back;
  } cases[] = {
      {"meta-sends-escape on", "\x1b[?1036;1$y\x1b[?62c",
       xterm_keys_off + "\x1b[?1036h" + attributes + usual_screen_modes},
      {"meta-sends-escape off", "\x1b[?1036;2$y\x1b[?62c",
       xterm_keys_off + "\x1b[?1036l" + attributes + usual_screen_modes},
      {"every mode reported, none as usual",
       "\x1b[?1049;1$y\x1b[?25;2$y\x1b[?7;4$y\x1b[?66;1$y\x1b[?1036;3$y\x1b[?64;1c",
       xterm_keys_off + "\x1b[?1036h" + attributes + "\x1b=\x1b[?7l\x1b[?1049h\x1b[?25l"},
      {"not recognised: the usual default", "\x1b[?1036;0$y\x1b[?25;0$y\x1b[?62c",
       xterm_keys_off + "\x1b[?1036l" + attributes + usual_screen_modes},
      {"nothing answers: the usual defaults", "",
       xterm_keys_off + "\x1b[?1036l" + attributes + usual_screen_modes},
      {"a kitty terminal: its flags popped, modes as reported",
       "\x1b[?0u\x1b[?1036;1$y\x1b[?25;2$y\x1b[?62c\x1b[?11u\x1b[?62c",
       "\x1b[<u" + attributes + "\x1b>\x1b[?7h\x1b[?1049l\x1b[?25l"},
  };
  for (const Case& c : cases) {
    Pty pty;
    TerminalDevice device(pty.TakeSlave());
    std::vector<KeyEvent> typed;
    Negotiate(pty, device, c.answers, typed);
    EXPECT_EQ(device.LeaveBytes(), c.given_back) << c.name;
    pty.Written();
    TerminalDevice::RestoreFromSignalHandler();                 // a crash
    EXPECT_EQ(pty.Written(), "\x18" + c.given_back) << c.name;  // after the CAN
    device.Leave(TerminalDevice::Goodbye::kKeepScreen);
    EXPECT_EQ(pty.Written(), c.given_back) << c.name;
    device.Enter();  // a resume, and the way out after it
    pty.Written();
    device.Leave(TerminalDevice::Goodbye::kClearScreen);
    EXPECT_EQ(pty.Written(), c.given_back + "\x1b[2J\x1b[H") << c.name;
  }
  for (const char* meta : {"1", "2"}) {  // the host, handing the terminal back
    Pty pty;
    pty.Type(std::string("\x1b[?1036;") + meta + "$y\x1b[?62c");
    TerminalHostOptions options;
    options.standard_output_fd = -1;
    options.handle_signals = false;
    std::optional<TerminalHost> host;
    host.emplace(TerminalDevice(pty.TakeSlave()), options);
    const std::string started = pty.Written();  // after the answers' echo: typed before raw mode
    EXPECT_EQ(started.substr(std::min(started.find(kStartupQuery), started.size())),
              kStartupQuery + kEnterModes + "\x1b[>4;2m\x1b[?1036h");
    host.reset();
    EXPECT_EQ(pty.Written(), xterm_keys_off + (*meta == '1' ? "\x1b[?1036h" : "\x1b[?1036l") +
                                 attributes + usual_screen_modes);
  }
}

// A host on a terminal that answered the kitty query: the events pass on as they
// come, releases included, with no timeouts.
TEST(KeyboardNegotiation, AHostOnAKittyTerminalPassesReleasesOn) {
  struct RecordingSink final : platform::ScanCodeSink {
    void DeliverScanCode(std::uint8_t byte) override { bytes.push_back(byte); }
    std::vector<std::uint8_t> bytes;
  };
  Pty pty;
  pty.Type("\x1b[?0u\x1b[?62c\x1b[?11u\x1b[?62c");
  TerminalHostOptions options;
  options.standard_output_fd = -1;
  options.handle_signals = false;
  std::optional<TerminalHost> host;
  host.emplace(TerminalDevice(pty.TakeSlave()), options);
  EXPECT_NE(pty.Written().find("\x1b[>11u"), std::string::npos);
  auto wait = [&](int limit_ms) {
    RecordingSink sink;
    host->WaitForInput(sink, host->Now() + milliseconds(limit_ms));
    return sink.bytes;
  };
  using Bytes = std::vector<std::uint8_t>;
  pty.Type("\x1b[B");
  EXPECT_EQ(wait(2000), (Bytes{0xE0, 0x50}));
  EXPECT_TRUE(wait(300).empty());   // held: no made-up release
  pty.Type("\x1b[1;1:3B\x1b[27u");  // Down let go; Esc, with no wait for more
  EXPECT_EQ(wait(2000), (Bytes{0xE0, 0xD0, 0x01}));
  pty.Type("\x1b[27;1:3u\x1b[109;5u\xc3\xb8");  // Ctrl-M; no 8-bit meta here
  EXPECT_EQ(wait(2000), (Bytes{0x81, 0x1D, 0x32}));
  EXPECT_TRUE(wait(300).empty());
  host.reset();
  const std::string left = pty.Written();
  EXPECT_LT(left.find("\x1b[<u"), left.find("\x1b[?1049l")) << left;
}

}  // namespace
}  // namespace kvt8::terminal
