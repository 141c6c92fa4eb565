// The PC's display and keyboard on a text terminal: the screen drawn with code
// page 437 glyphs and the PC colours, changed cells only; keys from the terminal's
// byte sequences turned into scan codes, with the releases the terminal reports
// where it speaks the kitty keyboard protocol and made-up ones elsewhere (asked at
// start-up, see keyboard_protocol.h); signals, resizes and suspends answered; and
// the terminal handed back as it was on every way out.
//
// The 80x25 screen is centred on the terminal, on a margin in the border colour; a
// terminal of exactly 24 rows shows rows 0 to 23. A terminal smaller than that
// shows a request for a larger one instead, while only Alt-X and Alt-Q act (other
// keys are dropped), and the screen comes back whole once the terminal is large
// enough again.
//
// Threads: everything runs on the program's thread, except Wake (any thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/kit/charset.h"
#include "frontends/kit/credits_output.h"
#include "frontends/kit/ended_by_signal.h"
#include "frontends/terminal/key_parser.h"
#include "frontends/terminal/keyboard_model.h"
#include "frontends/terminal/output_queue.h"
#include "frontends/terminal/screen_renderer.h"
#include "frontends/terminal/signal_relay.h"
#include "frontends/terminal/terminal_capabilities.h"
#include "frontends/terminal/terminal_device.h"
#include "platform/host.h"

namespace kvt8::terminal {

// Thrown out of WaitForInput when a signal (or the terminal hanging up) ends the
// program. The terminal is handed back as the host is destroyed; main then lets the
// signal take its default effect, so the exit status shows it (kit::RunOnHost).
using TerminatedBySignal = kit::EndedBySignal;

struct TerminalHostOptions {
  kit::ColourMode colours = kit::ColourMode::kStandard16;
  // What the terminal can do, from its type's terminfo entry.
  TerminalCapabilities capabilities = TerminalCapabilities::Xterm();
  // What the terminal's character set can show: UTF-8, or the line-drawing fallback.
  kit::Charset charset = kit::Charset::kUtf8;
  // The rows the reader scrolls its text in, which the scroll region is kept on.
  ScrollBand scroll_band{};
  // Where standard output goes (the credits at exit), and whether it is a terminal.
  int standard_output_fd = 1;
  // Off for tests that run a host inside a process that has its own handlers.
  bool handle_signals = true;
};

class TerminalHost final : public platform::Host {
 public:
  // Takes over `device` and enters the reader's modes on it at once, then asks the
  // terminal for its keyboard protocol (blocking for at most a moment). Throws
  // std::system_error, with the terminal untouched, when the file descriptors it
  // needs beside the terminal's cannot be had.
  TerminalHost(TerminalDevice device, const TerminalHostOptions& options);
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;
  // Hands the terminal back (if the exit has not already) and ends the credits with
  // a line break on a terminal.
  ~TerminalHost() override;

  platform::Nanoseconds Now() override;
  // Never blocks: what the terminal cannot take now is finished in WaitForInput.
  void Present(const screen::TextScreen& screen) override;
  // Blocks in one poll on the terminal, the signal pipe and the wake event until
  // a key's scan codes are delivered, the deadline passes or Wake is called.
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override;
  void Wake() override;
  // Handing the display back hands the terminal back.
  void VideoModeSet(platform::DisplayHandover handover) override;
  // The reader keeps the cursor hidden for as long as it has the display; the
  // terminal's cursor stays hidden until the terminal is handed back.
  void CursorShapeSet(std::uint8_t, std::uint8_t) override {}
  void WriteStandardOutput(std::span<const std::uint8_t> bytes) override;
  // Repaints the margin around the screen in the new colour.
  void SetBorderColour(std::uint8_t colour) override;

  // The errno of a write to standard output that failed (0 if none did), except a
  // broken pipe: its reader has gone, which is no failure of ours.
  int OutputError() const { return credits_.Error(); }

  // Every byte sent to the terminal so far (for measurements).
  std::size_t BytesWritten() const { return output_.BytesWritten(); }

  // `call` runs once, on the program's thread, right after the first frame has
  // been handed to the terminal (or the request for a larger one shown instead):
  // what can wait for that, such as loading the sound libraries, waits for it.
  void AfterFirstPresent(std::function<void()> call) { after_first_present_ = std::move(call); }

 private:
  // Renders and writes what the program last presented, if the terminal can take
  // it now and is large enough.
  void Refresh();
  void CheckSize();
  void ShowSizeNotice();
  // Passes a key on to the keyboard model, unless the size notice is up and the
  // key is not one that quits.
  void AcceptKey(const KeyEvent& event, platform::Nanoseconds now);
  void HandleSignals();
  void ReadInput();
  void Resume();
  void HandBack(TerminalDevice::Goodbye goodbye);

  TerminalDevice device_;
  TerminalHostOptions options_;
  std::optional<SignalRelay> signals_;
  int wake_fd_ = -1;
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();

  ScreenRenderer renderer_;
  OutputQueue output_;
  std::string frame_bytes_;  // reused for each rendered frame
  screen::TextScreen wanted_{};
  bool have_wanted_ = false;
  bool notice_up_ = false;  // the terminal is too small: the size notice shows
  TerminalDevice::Size size_{};

  KeyParser parser_;
  std::unique_ptr<KeyboardModel> keyboard_;  // the one the terminal's protocol needs
  std::vector<KeyEvent> events_;
  std::vector<std::uint8_t> scan_codes_;

  std::function<void()> after_first_present_;
  bool handed_back_ = false;  // by the program, at its exit
  kit::CreditsOutput credits_;
};

// Opens the controlling terminal and sets up a host on it, taking what the
// terminal can do and its colours from the environment (TERM, COLORTERM; the
// colours the user chose win: `colours_option`, --colors, else KVT8_COLORS; see
// terminal_setup.h) and the character set from the locale (UTF-8 whatever the
// locale when `force_utf8`). Throws TerminalUnavailable when there is no terminal
// or its type cannot place the cursor (TERM=dumb), before the terminal is touched,
// and std::system_error as the host does.
std::unique_ptr<TerminalHost> OpenTerminalHost(
    bool force_utf8 = false, std::optional<std::string_view> colours_option = std::nullopt);

// The words of the size notice for a terminal of `columns` x `rows`, broken into
// lines of at most `columns` characters.
std::vector<std::string> SizeNoticeLines(int columns, int rows);

}  // namespace kvt8::terminal
