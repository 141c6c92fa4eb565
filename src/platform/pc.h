// The PC that the program was written for, as one object: the text screen, the
// video BIOS calls it makes, the keyboard (interrupt vector, BIOS translation and
// buffer), the timer chip with the BIOS tick count and the user tick vector, the
// retrace wait, and DOS's string output and terminate. Files and memory live in
// dos_files.h. Everything that blocks here lets the Host show the screen first and
// then sleeps in Host::WaitForInput, so no wait burns CPU.
//
// Threads: every method runs on the program's thread, except RunTimerClocks,
// ClocksUntilNextTick, SetExternalTickSource, SetTickVectorPunctual and
// DisableInterrupts, which the sound side (its audio callback and its device
// watchdog) calls from its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "platform/host.h"
#include "platform/keyboard_bios.h"
#include "platform/timer_chip.h"
#include "screen/text_screen.h"
#include "screen/video_bios.h"

namespace kvt8::platform {

// Thrown by Pc::Terminate; the front end's main catches it after every destructor
// on the way has run, and ends the process with the code.
struct ProgramTerminated {
  int exit_code = 0;
};

// Whatever the user timer-tick vector (INT 1Ch) points at.
class TickHandler {
 public:
  virtual void OnTimerTick() = 0;

 protected:
  ~TickHandler() = default;
};

// The BIOS tick count returns to 0 when it reaches one day's worth of ticks.
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

class Pc final : public screen::VideoBios, private ScanCodeSink {
 public:
  // Pre: `host` outlives the Pc.
  explicit Pc(Host& host);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Host& GetHost() { return host_; }

  // --- Text screen and video BIOS ---
  screen::TextScreen& Screen() { return screen_; }
  const screen::TextScreen& Screen() const { return screen_; }
  // Mode 3: every cell 20h in 07h, normal cursor at the top-left corner. The first
  // mode set takes the display for the program, every later one hands it back.
  void SetVideoMode3() override;
  void SelectDisplayPage0() override {}
  void SetCursorShape(std::uint8_t start_line, std::uint8_t end_line) override;
  bool CursorVisible() const { return cursor_visible_; }
  void SetBorderColour(std::uint8_t colour);
  std::uint8_t BorderColour() const { return border_colour_; }

  // Blocks until the display's retrace ends (Host::NextRetraceEnd, at most one
  // frame after the previous one), keyboard bytes still reaching the keyboard
  // vector meanwhile.
  void WaitRetrace();

  // --- Keyboard ---
  // Waits for a key in the BIOS buffer and takes it. Blocks.
  std::uint16_t ReadKey();
  // The keyboard interrupt vector. Returns the previous handler; the BIOS's own
  // handler is what it holds at start. When the BIOS's handler comes back, its
  // Shift, Ctrl and Alt state is brought up to what the keys are doing now.
  KeyInterruptHandler* SetKeyboardVector(KeyInterruptHandler* handler);
  KeyInterruptHandler* KeyboardVector() const { return keyboard_vector_; }
  KeyboardBios& Bios() { return bios_; }
  // Blocks until at least one keyboard byte has reached the keyboard vector after
  // the call began (a byte already delivered does not count).
  void WaitForKeyboardByte();

  // --- Timer ---
  // The 32-bit BIOS tick count; reading it brings the timer up to date.
  std::uint32_t TickCount();
  void SetTickCount(std::uint32_t ticks) { ticks_.store(ticks); }
  // Blocks until the tick count differs from `seen`.
  void WaitForTickChange(std::uint32_t seen);
  // Ports 43h/40h: control word 36h and a count (0 = 65,536).
  void LoadTimerCount(std::uint16_t count);
  std::uint32_t TimerDivisor();
  // The user tick vector; nullptr is the BIOS's do-nothing default. Returns the
  // previous one.
  TickHandler* SetTickVector(TickHandler* handler);
  TickHandler* TickVector();
  // Whether the tick vector must be called on time (true at start). While it need
  // not (a vector whose work nobody can see or hear yet), a wall-clock-driven timer
  // wakes no waiting program for it: the ticks that fell due run, vector and count,
  // when the program next reads the count or its wait ends for another reason, as
  // after any stop. A wait for the count to change still ends on time. Switching
  // back first brings the timer up to date, so the ticks owed reach the vector on
  // the terms under which they fell due.
  void SetTickVectorPunctual(bool punctual);

  // Holding the returned lock is running with interrupts disabled: no timer tick
  // runs until it is released; a tick that fell due meanwhile runs right after.
  // While holding it, never wait for the audio thread (opening, pausing or closing
  // a device): its callback may be waiting for this very lock.
  std::unique_lock<std::recursive_mutex> DisableInterrupts() {
    return std::unique_lock<std::recursive_mutex>(interrupts_);
  }

  // While an external source drives the timer (true), the wall clock does not; the
  // source calls RunTimerClocks with the input clocks that have passed, from any
  // thread. Neither way does the timer miss or repeat a moment:
  // - taking over with `first_heard_at` (when the source's first clock is heard, on
  //   the host clock), the wall clock first runs the timer up to that moment, each
  //   tick shown when it falls due, and the source goes on from there;
  // - switching back, the wall clock goes on from where the source's last clock is
  //   heard (its last `visible_at`; "now" if it gave none), and ticks the source
  //   ran that are not yet heard are still shown when they are.
  void SetExternalTickSource(bool external,
                             std::optional<Nanoseconds> first_heard_at = std::nullopt);
  // Runs the timer chip for `clocks` input clocks: every completed period calls the
  // tick vector at once, with interrupts disabled, and bumps the tick count. Without
  // `visible_at` the count moves at once too and a program waiting for it is woken.
  // With it, the bump is held back until the host clock reaches `visible_at` (the
  // moment the period's end is heard, for a source that runs ahead of the wall
  // clock, such as an audio stream filled a buffer ahead): the program sees the
  // count change, and a waiter wakes, at that moment. Ignored unless an external
  // source is in use, so a late call after switching back cannot count time twice.
  void RunTimerClocks(std::uint64_t clocks, std::optional<Nanoseconds> visible_at = std::nullopt);
  // Input clocks until the timer's next period ends (at least 1), so that an
  // external source can place each tick exactly. Any thread.
  std::uint32_t ClocksUntilNextTick();
  // A tick vector may load a new count (LoadTimerCount) or set another vector from
  // inside its tick, as a PC's timer interrupt handler may.

  // --- DOS ---
  // Prints a "$"-terminated string (the "$" is not printed). Pre: it holds a "$".
  void PrintString(std::span<const std::uint8_t> text);
  [[noreturn]] void Terminate(int exit_code);

 private:
  void DeliverScanCode(std::uint8_t byte) override;
  // Brings a wall-clock-driven timer up to the host's present time.
  void SyncTimer();
  // Runs the chip for `clocks`; with `call_vector` false the ticks are counted but
  // the tick vector is not called. Each tick's count bump waits for `visible_at` if
  // given. Pre: interrupts disabled.
  void RunClocks(std::uint64_t clocks, bool call_vector,
                 std::optional<Nanoseconds> visible_at = std::nullopt);
  // The BIOS's count bump, with its return to 0 at midnight.
  void BumpTickCount();
  // Bumps the count for every held-back tick due by `now`. Pre: interrupts disabled.
  void ShowDueTicks(Nanoseconds now);
  // Runs a wall-clock-driven timer on to `until` (ahead of now), each tick held
  // back until its moment. Pre: interrupts disabled.
  void RunWallClockTo(Nanoseconds until);
  // When the next tick is due on the host clock, if the program must wake for it.
  std::optional<Nanoseconds> NextTickDeadline(bool always);
  template <typename Done>
  void WaitUntil(Done done, std::optional<Nanoseconds> deadline, bool wake_for_ticks);

  Host& host_;
  screen::TextScreen screen_;
  bool cursor_visible_ = true;
  std::uint8_t border_colour_ = 0;
  bool display_taken_ = false;
  // When the last retrace wait ended (as it was due to): the redraw after it began
  // then.
  std::optional<Nanoseconds> last_retrace_end_;

  KeyboardBios bios_;
  KeyInterruptHandler* keyboard_vector_ = &bios_;
  std::uint64_t keyboard_bytes_ = 0;
  // The modifier keys as every byte from the keyboard says, whoever has the vector.
  ScanCodeReader modifier_reader_;
  HeldModifiers held_modifiers_;

  std::recursive_mutex interrupts_;
  TimerChip timer_;
  TickHandler* tick_vector_ = nullptr;
  bool tick_vector_punctual_ = true;
  std::atomic<std::uint32_t> ticks_{0};
  std::atomic<bool> external_ticks_{false};
  std::atomic<int> tick_waiters_{0};
  // When the external source's last clock is heard, if it said.
  std::optional<Nanoseconds> source_heard_at_;
  Nanoseconds clock_origin_{0};       // host time at which wall-clock driving began
  std::uint64_t clocks_applied_ = 0;  // input clocks run since clock_origin_
  // Ticks that have run but are not in the count yet, oldest first, as the host
  // times at which they become visible. A ring: an audio source holds a few ticks
  // at most (its buffers ahead of the speaker); should it ever hold more, the
  // oldest is shown early rather than lost.
  static constexpr std::size_t kHeldTicks = 64;
  std::array<Nanoseconds, kHeldTicks> held_ticks_{};
  std::size_t held_first_ = 0;
  std::size_t held_count_ = 0;
};

}  // namespace kvt8::platform
