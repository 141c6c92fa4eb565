// The terminal the reader runs on, and the modes it needs there: raw input,
// the alternate screen, no cursor, no autowrap and the application keypad (so the
// keypad's minus, plus and Enter are told apart from the main keys where the
// terminal sends them apart). Whatever way the program ends, the terminal gets its
// modes back: Leave on the normal ways out, RestoreFromSignalHandler (async-signal
// -safe) from a crash handler. The keyboard protocol chosen at start-up
// (SetKeyboardMode) is one of those modes: turned off at every Leave and by the
// crash handler, on again at every Enter.
//
// Given back means as they were: the start-up query asks the terminal for the
// state of each DEC private mode the reader changes (DECRQM), and each goes back
// to the state reported; a mode the terminal does not report goes back to its
// usual default (main screen, cursor shown, autowrap on, numeric keypad,
// meta-sends-escape off). The bytes that do it are kept ready in one place, which
// the crash handler writes as they are.
//
// Threads: the program's thread, except RestoreFromSignalHandler.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kvt8::terminal {

// There is no terminal to run on (no controlling terminal, or not a terminal), or
// none the reader can draw on.
struct TerminalUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How the terminal is asked to report keys. kKitty: the kitty keyboard protocol's
// flags 1, 2 and 8 pushed (disambiguate, event types, every key as an escape code);
// kModifyOtherKeys: xterm's modifyOtherKeys level 2 and meta-sends-escape.
enum class KeyboardMode { kLegacy, kKitty, kModifyOtherKeys };

class TerminalDevice {
 public:
  // Takes `fd`, a terminal open for reading and writing, and makes it non-blocking;
  // the device closes it. Throws TerminalUnavailable when `fd` is not a terminal.
  explicit TerminalDevice(int fd);
  // The controlling terminal (/dev/tty), so that standard output may be redirected.
  static TerminalDevice OpenControlling();
  TerminalDevice(TerminalDevice&& other) noexcept;
  TerminalDevice& operator=(TerminalDevice&&) = delete;
  ~TerminalDevice();

  int Fd() const { return fd_; }
  bool Active() const { return active_; }

  // Raw mode only, so that the terminal's answers can be read before any of its
  // modes is changed. Blocks at most briefly.
  void TakeInput();
  // Raw mode and the reader's screen modes. Idempotent: after a resume it puts the
  // modes back even if someone changed them meanwhile. Blocks at most briefly.
  void Enter();
  enum class Goodbye { kClearScreen, kKeepScreen };
  // Back to the modes found at Enter: leaves the alternate screen, shows the
  // cursor; kClearScreen also clears the screen and homes the cursor (as a mode set
  // does). Does nothing when not entered. Blocks until the terminal has taken the
  // leaving sequence, however slow it is, unless it fails or hangs up: without it
  // the terminal stays on the reader's screen.
  void Leave(Goodbye goodbye);

  // The question that tells terminals apart: the kitty keyboard flags, then the
  // primary device attributes, which every terminal answers (so the answer to the
  // first, if any, comes before it). One write. Pre: input taken.
  void WriteKeyboardQuery();
  // The start-up query: the keyboard query with a DECRQM for each of ReportedModes
  // between its two parts, so that the answers all come before the attributes.
  // One write. Pre: input taken.
  void WriteStartupQuery();
  // The DEC private modes the reader changes, which a terminal may report.
  static constexpr std::array<std::uint32_t, 5> kReportedModes = {1049, 25, 7, 66, 1036};
  // What the terminal reported for `mode` (a DECRQM state: 1 or 3 set, 2 or 4
  // reset, 0 not recognised); every Leave from now on puts that state back.
  void NoteReportedMode(std::uint32_t mode, std::uint32_t state);
  // Turns `mode` on now (pre: entered), and keeps it on at every later Enter and
  // off at every Leave and in RestoreFromSignalHandler.
  void SetKeyboardMode(KeyboardMode mode);
  KeyboardMode GetKeyboardMode() const { return keyboard_mode_; }

  // Rows and columns the terminal has now; 0 when it does not say.
  struct Size {
    int rows = 0;
    int columns = 0;
  };
  Size QuerySize() const;

  // For crash handlers: writes the restoring sequence and puts the saved modes
  // back, using only async-signal-safe calls. Safe to call at any time.
  static void RestoreFromSignalHandler() noexcept;

  // The bytes that give the terminal its modes back as things stand, the keyboard
  // mode first (what Leave writes before any clearing, and the crash handler after
  // a CAN).
  std::string LeaveBytes() const;

 private:
  // How long a write waits for a terminal that does not take its bytes: briefly
  // (then the rest is lost), or for as long as the terminal stays open.
  enum class Patience { kBrief, kWhileOpen };
  void WriteAll(const char* bytes, std::size_t length, Patience patience = Patience::kBrief);
  // Keeps the crash handler's copy of LeaveBytes up to date (empty while the
  // reader's modes are not on).
  void PublishLeaveBytes() const;
  // The keyboard mode off, with meta-sends-escape given back where it had it on.
  std::string KeyboardOffBytes() const;
  // The state `mode` goes back to: as reported, else `default_set`.
  bool StateToGiveBack(std::uint32_t mode, bool default_set) const;

  int fd_ = -1;
  termios saved_{};
  bool saved_valid_ = false;
  bool input_taken_ = false;  // raw mode on
  bool active_ = false;       // and the reader's screen modes too
  KeyboardMode keyboard_mode_ = KeyboardMode::kLegacy;
  // Per kReportedModes: set or reset as the terminal reported it; none where it
  // did not.
  std::array<std::optional<bool>, kReportedModes.size()> reported_{};
};

}  // namespace kvt8::terminal
