#include "platform/pc.h"

#include <algorithm>

namespace kvt8::platform {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kInputHz = TimerChip::kInputClockHz;

// Input clocks that have passed in `ns`, rounded down, without overflow.
std::uint64_t ClocksIn(Nanoseconds ns) {
  const std::int64_t n = std::max<std::int64_t>(ns.count(), 0);
  return static_cast<std::uint64_t>((n / kNanosPerSecond) * kInputHz +
                                    (n % kNanosPerSecond) * kInputHz / kNanosPerSecond);
}

// The time at which `clocks` input clocks have passed, rounded up.
Nanoseconds TimeOfClocks(std::uint64_t clocks) {
  const auto c = static_cast<std::int64_t>(clocks);
  return Nanoseconds((c / kInputHz) * kNanosPerSecond +
                     ((c % kInputHz) * kNanosPerSecond + kInputHz - 1) / kInputHz);
}

std::optional<Nanoseconds> Earliest(std::optional<Nanoseconds> a, std::optional<Nanoseconds> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

Pc::Pc(Host& host) : host_(host), clock_origin_(host.Now()) {
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
    screen_.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, 0x07);
}

void Pc::SetVideoMode3() {
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2) {
    screen_.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, 0x07);
  }
  cursor_visible_ = true;
  host_.VideoModeSet(display_taken_ ? DisplayHandover::kHandBack : DisplayHandover::kTake);
  display_taken_ = true;
}

void Pc::SetCursorShape(std::uint8_t start_line, std::uint8_t end_line) {
  // Bit 5 of the start line, or a start below the end, turns the cursor off.
  cursor_visible_ = (start_line & 0x20) == 0 && (start_line & 0x1F) <= (end_line & 0x1F);
  host_.CursorShapeSet(start_line, end_line);
}

void Pc::SetBorderColour(std::uint8_t colour) {
  border_colour_ = colour & 0x0F;
  host_.SetBorderColour(border_colour_);
}

template <typename Done>
void Pc::WaitUntil(Done done, std::optional<Nanoseconds> deadline, bool wake_for_ticks) {
  for (;;) {
    SyncTimer();
    if (done()) return;
    host_.Present(screen_);
    host_.WaitForInput(*this, Earliest(deadline, NextTickDeadline(wake_for_ticks)));
  }
}

void Pc::WaitRetrace() {
  const Nanoseconds boundary = host_.NextRetraceEnd(host_.Now(), last_retrace_end_);
  WaitUntil([&] { return host_.Now() >= boundary; }, boundary, false);
  // The frame's end, not when the wait returned: a wake-up that comes late does not
  // push every later frame back, so a held key keeps the display's full rate.
  last_retrace_end_ = boundary;
}

std::uint16_t Pc::ReadKey() {
  WaitUntil([&] { return bios_.KeyAvailable(); }, std::nullopt, false);
  return *bios_.TakeKey();
}

KeyInterruptHandler* Pc::SetKeyboardVector(KeyInterruptHandler* handler) {
  KeyInterruptHandler* previous = keyboard_vector_;
  keyboard_vector_ = handler;
  if (handler == &bios_ && previous != &bios_) bios_.RegainKeyboard(held_modifiers_);
  return previous;
}

void Pc::WaitForKeyboardByte() {
  const std::uint64_t before = keyboard_bytes_;
  WaitUntil([&] { return keyboard_bytes_ != before; }, std::nullopt, false);
}

void Pc::DeliverScanCode(std::uint8_t byte) {
  ++keyboard_bytes_;
  if (const auto key = modifier_reader_.Read(byte)) held_modifiers_.Follow(*key);
  if (keyboard_vector_ != nullptr) keyboard_vector_->OnKeyboardByte(byte);
}

std::uint32_t Pc::TickCount() {
  SyncTimer();
  return ticks_.load();
}

void Pc::WaitForTickChange(std::uint32_t seen) {
  ++tick_waiters_;
  try {
    WaitUntil([&] { return ticks_.load() != seen; }, std::nullopt, true);
  } catch (...) {
    --tick_waiters_;
    throw;
  }
  --tick_waiters_;
}

void Pc::LoadTimerCount(std::uint16_t count) {
  auto cli = DisableInterrupts();
  SyncTimer();
  timer_.LoadCount(count);
}

std::uint32_t Pc::TimerDivisor() {
  auto cli = DisableInterrupts();
  return timer_.Divisor();
}

TickHandler* Pc::SetTickVector(TickHandler* handler) {
  // No catching up here: a caller changing rate and vector together has done it
  // with the rate, so no tick can run between the two.
  auto cli = DisableInterrupts();
  TickHandler* previous = tick_vector_;
  tick_vector_ = handler;
  return previous;
}

TickHandler* Pc::TickVector() {
  auto cli = DisableInterrupts();
  return tick_vector_;
}

void Pc::SetTickVectorPunctual(bool punctual) {
  auto cli = DisableInterrupts();
  if (punctual && !tick_vector_punctual_) SyncTimer();
  tick_vector_punctual_ = punctual;
}

void Pc::SetExternalTickSource(bool external, std::optional<Nanoseconds> first_heard_at) {
  auto cli = DisableInterrupts();
  const bool was_external = external_ticks_.load();
  if (external) {
    SyncTimer();
    if (!was_external) {
      // The source's first clock follows the wall clock's last one without a gap.
      if (first_heard_at) RunWallClockTo(*first_heard_at);
      source_heard_at_.reset();
    }
  } else if (was_external) {
    // The wall clock carries on from the source's last clock; the ticks the source
    // ran ahead of the speaker stay held until they are heard.
    clock_origin_ = source_heard_at_.value_or(host_.Now());
    clocks_applied_ = 0;
  }
  external_ticks_.store(external);
}

void Pc::RunWallClockTo(Nanoseconds until) {
  // No source is a second ahead of its speaker: the run-up stops a second ahead.
  until = std::min(until, host_.Now() + std::chrono::seconds(1));
  const std::uint64_t due = ClocksIn(until - clock_origin_);
  while (clocks_applied_ < due) {
    const std::uint64_t step =
        std::min<std::uint64_t>(due - clocks_applied_, timer_.ClocksUntilNextTick());
    clocks_applied_ += step;
    RunClocks(step, true, clock_origin_ + TimeOfClocks(clocks_applied_));
  }
}

void Pc::RunTimerClocks(std::uint64_t clocks, std::optional<Nanoseconds> visible_at) {
  auto cli = DisableInterrupts();
  if (!external_ticks_.load()) return;
  source_heard_at_ = visible_at ? *visible_at : host_.Now();
  const std::uint32_t before = ticks_.load();
  const bool none_held = held_count_ == 0;
  RunClocks(clocks, true, visible_at);
  // A waiter sleeping with no tick to wait for must learn of the first one held
  // back, to sleep until it is due (NextTickDeadline).
  const bool woken = ticks_.load() != before || (none_held && held_count_ > 0);
  if (woken && tick_waiters_.load() > 0) host_.Wake();
}

void Pc::RunClocks(std::uint64_t clocks, bool call_vector, std::optional<Nanoseconds> visible_at) {
  // One period at a time, so the tick vector sees each tick at its own moment.
  while (clocks > 0) {
    const std::uint64_t step = std::min<std::uint64_t>(clocks, timer_.ClocksUntilNextTick());
    clocks -= step;
    if (timer_.Advance(step) == 0) continue;
    // The BIOS's own timer interrupt: count, wrap at midnight, then the user vector.
    if (visible_at) {
      if (held_count_ == kHeldTicks) {
        BumpTickCount();
        held_first_ = (held_first_ + 1) % kHeldTicks;
        --held_count_;
      }
      held_ticks_[(held_first_ + held_count_) % kHeldTicks] = *visible_at;
      ++held_count_;
    } else {
      BumpTickCount();
    }
    if (call_vector && tick_vector_ != nullptr) tick_vector_->OnTimerTick();
  }
}

void Pc::BumpTickCount() {
  std::uint32_t next = ticks_.load() + 1;
  if (next >= kTicksPerDay) next = 0;
  ticks_.store(next);
}

void Pc::ShowDueTicks(Nanoseconds now) {
  while (held_count_ > 0 && held_ticks_[held_first_] <= now) {
    BumpTickCount();
    held_first_ = (held_first_ + 1) % kHeldTicks;
    --held_count_;
  }
}

std::uint32_t Pc::ClocksUntilNextTick() {
  auto cli = DisableInterrupts();
  return timer_.ClocksUntilNextTick();
}

void Pc::SyncTimer() {
  auto cli = DisableInterrupts();
  if (held_count_ > 0) ShowDueTicks(host_.Now());
  if (external_ticks_.load()) return;
  const std::uint64_t due = ClocksIn(host_.Now() - clock_origin_);
  if (due <= clocks_applied_) return;
  std::uint64_t clocks = due - clocks_applied_;
  clocks_applied_ = due;
  // After a long stop (a suspended process) the count catches up, but the tick
  // vector only sees the last second of it rather than a burst of stale ticks.
  constexpr std::uint64_t kMaxReplayClocks = TimerChip::kInputClockHz;
  if (clocks > kMaxReplayClocks) {
    RunClocks(clocks - kMaxReplayClocks, false);
    clocks = kMaxReplayClocks;
  }
  RunClocks(clocks, true);
}

std::optional<Nanoseconds> Pc::NextTickDeadline(bool always) {
  auto cli = DisableInterrupts();
  // A held-back tick is waited for until it is due, by a program waiting for ticks.
  const std::optional<Nanoseconds> held =
      always && held_count_ > 0 ? std::optional(held_ticks_[held_first_]) : std::nullopt;
  // The source wakes the host for the ticks it counts at once.
  if (external_ticks_.load()) return held;
  // Without a hooked tick vector, or with one that need not be called on time,
  // nothing needs the tick on time: the count catches up whenever it is read, so an
  // idle program sleeps until a key arrives.
  if (!always && (tick_vector_ == nullptr || !tick_vector_punctual_)) return held;
  return Earliest(held,
                  clock_origin_ + TimeOfClocks(clocks_applied_ + timer_.ClocksUntilNextTick()));
}

void Pc::PrintString(std::span<const std::uint8_t> text) {
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{'$'});
  host_.WriteStandardOutput(std::span<const std::uint8_t>(text.begin(), end));
}

void Pc::Terminate(int exit_code) { throw ProgramTerminated{exit_code}; }

}  // namespace kvt8::platform
