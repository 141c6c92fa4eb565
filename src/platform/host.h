// What a front end supplies to the portable PC: a clock, a way to show the text
// screen, keyboard input as scan codes, the border colour and standard output.
// Everything else a PC does (keyboard BIOS, timer chip, DOS) is portable code in
// this folder, built on top of this interface.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "screen/text_screen.h"

namespace kvt8::platform {

// Thrown out of WaitForInput by a host whose user asks the reader to stop from
// outside it: the window closed, the page left. The program then ends at once, as
// its exit sequence ends but without the logo's pause (frame::Program::EndNow).
struct StopRequested {};

// What a mode set does with the display. The program sets text mode 3 twice: at
// start-up it takes the display from whoever had it, at the exit it hands it back
// before the credits are printed. The Pc tells which, so no host counts them.
enum class DisplayHandover { kTake, kHandBack };

// Monotonic time since an arbitrary origin fixed by the host.
using Nanoseconds = std::chrono::nanoseconds;

// Receives keyboard bytes exactly as a PC keyboard controller delivers them:
// scan code set 1, a make code on every press and typematic repeat, make | 80h on
// release, E0h before the grey keys.
class ScanCodeSink {
 public:
  virtual void DeliverScanCode(std::uint8_t byte) = 0;

 protected:
  ~ScanCodeSink() = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // The clock that the timer chip and the retrace wait follow. Safe to call from
  // any thread (the audio thread stamps its buffers with it).
  virtual Nanoseconds Now() = 0;

  // Brings what the user sees up to date with `screen`. Called by the PC each time
  // the program is about to wait; must be cheap when nothing changed.
  virtual void Present(const screen::TextScreen& screen) = 0;

  // Blocks until keyboard input has been delivered to `sink` (one or more bytes) or
  // until `deadline` has passed, whichever comes first; without a deadline it waits
  // for input only (or for Wake). Returns true if it delivered anything. Runs on the
  // program's thread; must not spin. Throws StopRequested when the user asks the
  // reader to stop; a host that cannot be told so never does.
  virtual bool WaitForInput(ScanCodeSink& sink, std::optional<Nanoseconds> deadline) = 0;

  // Makes a WaitForInput in progress return early. Safe to call from any thread
  // (the audio thread calls it when a timer tick has fallen due).
  virtual void Wake() {}

  // The display's border (overscan) colour, 0 to 15.
  virtual void SetBorderColour(std::uint8_t /*colour*/) {}

  // Text mode 3 was set: the screen has been cleared to blanks in 07h and the
  // cursor is back to its normal shape at the top-left corner. `handover` says
  // whether that took the display or handed it back; after kHandBack nothing of the
  // screen is to be shown any more.
  virtual void VideoModeSet(DisplayHandover /*handover*/) {}

  // The cursor's start and end scan lines; a start line with bit 5 set, or above
  // the end line, hides the cursor.
  virtual void CursorShapeSet(std::uint8_t /*start_line*/, std::uint8_t /*end_line*/) {}

  // Bytes printed to standard output (code page 437, without the "$" terminator).
  virtual void WriteStandardOutput(std::span<const std::uint8_t> bytes) = 0;

  // When a retrace wait that begins at `now` ends, given when the previous one
  // ended (the redraw that followed it), if there was one. This default is for a
  // display that gives no retrace to wait for: the wait ends at once when the last
  // redraw is at least one 70 Hz frame old, otherwise when that frame is over, so a
  // key in an idle viewer is drawn without delay and redraws still come at most
  // once per frame. A host whose presenting itself waits for the display's frame
  // may end the wait sooner.
  virtual Nanoseconds NextRetraceEnd(Nanoseconds now, std::optional<Nanoseconds> previous_end) {
    if (!previous_end) return now;
    return std::max(now, *previous_end + kDisplayFrame);
  }

  // One frame of the 70 Hz display, rounded up so that frames never come faster.
  static constexpr Nanoseconds kDisplayFrame{(1'000'000'000 + 69) / 70};
};

}  // namespace kvt8::platform
