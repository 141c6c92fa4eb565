#include "frontends/terminal/terminal_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "frontends/terminal/article_window.h"
#include "frontends/terminal/keyboard_protocol.h"
#include "frontends/terminal/terminal_setup.h"

namespace kvt8::terminal {
namespace {

// Waiting for a stalled terminal at hand-back time: long enough for a slow link,
// short enough that a dead one does not hold the exit.
constexpr std::chrono::milliseconds kHandBackDrain{500};
// Input read per wake: enough for any burst of keys, bounded so output and
// signals get their turn under a flood.
constexpr std::size_t kReadChunk = 4096;
constexpr int kReadChunksPerWake = 16;

std::optional<platform::Nanoseconds> Earliest(std::optional<platform::Nanoseconds> a,
                                              std::optional<platform::Nanoseconds> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

TerminalHost::TerminalHost(TerminalDevice device, const TerminalHostOptions& options)
    : device_(std::move(device)),
      options_(options),
      renderer_(options.colours, options.charset, options.capabilities),
      credits_(options.standard_output_fd, options.charset) {
  renderer_.SetScrollBand(options.scroll_band);
  if (options_.handle_signals) signals_.emplace();
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Without it the sound card's ticks could not end a wait: the exit's pause would
  // last for ever. Checked before the terminal is touched.
  if (wake_fd_ < 0)
    throw std::system_error(errno, std::generic_category(), "no event to wake the reader");
  device_.TakeInput();
  const KeyboardMode mode = NegotiateKeyboardMode(
      device_, parser_, signals_ ? signals_->ReadFd() : -1, [this] { return Now(); }, events_);
  if (mode == KeyboardMode::kKitty) {
    keyboard_ = std::make_unique<ReportedReleases>();
  } else {
    keyboard_ = std::make_unique<SynthesizedReleases>();
    parser_.SetEightBitMeta(true);  // xterm's default Alt, where it does not send ESC
  }
  CheckSize();
  // Keys typed while the terminal was being asked.
  for (const KeyEvent& event : events_) AcceptKey(event, Now());
  events_.clear();
}

TerminalHost::~TerminalHost() {
  HandBack(TerminalDevice::Goodbye::kKeepScreen);
  {
    const SignalRelay::BlockingCall blocking;
    credits_.Finish();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

platform::Nanoseconds TerminalHost::Now() {
  return std::chrono::duration_cast<platform::Nanoseconds>(std::chrono::steady_clock::now() -
                                                           origin_);
}

void TerminalHost::Present(const screen::TextScreen& screen) {
  wanted_ = screen;
  have_wanted_ = true;
  Refresh();
  if (after_first_present_) std::exchange(after_first_present_, nullptr)();
}

void TerminalHost::Refresh() {
  if (!device_.Active() || notice_up_ || !have_wanted_) return;
  if (!output_.Empty()) {
    // The terminal is behind: finish the old frame first; the newest screen
    // follows once it has gone (from WaitForInput), never a queue of frames.
    output_.Flush(device_.Fd());
    if (!output_.Empty()) return;
  }
  frame_bytes_.clear();
  renderer_.Render(wanted_, frame_bytes_);
  if (frame_bytes_.empty()) return;
  output_.Append(frame_bytes_);
  output_.Flush(device_.Fd());
}

void TerminalHost::CheckSize() {
  const TerminalDevice::Size now = device_.QuerySize();
  const bool changed = now.rows != size_.rows || now.columns != size_.columns;
  size_ = now;
  const std::optional<Placement> placement = PlaceScreen(now.rows, now.columns);
  notice_up_ = !placement;
  if (!changed) return;
  // Terminals reflow or cut their contents on a resize: draw everything again.
  renderer_.Invalidate();
  if (placement) {
    renderer_.SetPlacement(*placement);
    Refresh();
  } else {
    ShowSizeNotice();
  }
}

std::vector<std::string> SizeNoticeLines(int columns, int rows) {
  const std::string text =
      "The reader needs a terminal of at least 80x24; this one is " + std::to_string(columns) +
      "x" + std::to_string(rows) +
      ". Make it larger to go on. Until then only Alt-X and Alt-Q act: they quit.";
  const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : text.size();
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    // A word wider than the terminal is cut across lines.
    while (lines.back().size() > width) {
      std::string rest = lines.back().substr(width);
      lines.back().resize(width);
      lines.push_back(std::move(rest));
    }
  }
  return lines;
}

void TerminalHost::ShowSizeNotice() {
  output_.Drain(device_.Fd(), kHandBackDrain);  // never cut a sequence in half
  // ASCII set, default colours, the whole terminal as the scroll region, clear,
  // home.
  output_.Append("\x1b(B\x1b[0m\x1b[r\x1b[2J\x1b[H");
  const std::vector<std::string> lines = SizeNoticeLines(size_.columns, size_.rows);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (size_.rows > 0 && i >= static_cast<std::size_t>(size_.rows)) break;
    if (i > 0) output_.Append("\r\n");
    output_.Append(lines[i]);
  }
  output_.Flush(device_.Fd());
}

void TerminalHost::SetBorderColour(std::uint8_t colour) {
  renderer_.SetBorderColour(colour);
  Refresh();
}

void TerminalHost::AcceptKey(const KeyEvent& event, platform::Nanoseconds now) {
  const KeyStroke& key = event.key;
  // Releases always pass: a key pressed before the notice must come up.
  if (notice_up_ && event.action != KeyAction::kRelease) {
    // Alt-X and Alt-Q, which end the reader, still act while the notice is up.
    const bool quits =
        key.alt && !key.ctrl && (key.scan_code == scan::kX || key.scan_code == scan::kQ);
    if (!quits) return;
  }
  keyboard_->Accept(key, event.action, now);
}

void TerminalHost::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

bool TerminalHost::WaitForInput(platform::ScanCodeSink& sink,
                                std::optional<platform::Nanoseconds> deadline) {
  for (;;) {
    const platform::Nanoseconds now = Now();
    events_.clear();
    parser_.Expire(now, events_);
    for (const KeyEvent& event : events_) AcceptKey(event, now);
    scan_codes_.clear();
    keyboard_->TakeDue(now, scan_codes_);
    if (!scan_codes_.empty()) {
      for (std::uint8_t byte : scan_codes_) sink.DeliverScanCode(byte);
      return true;
    }
    if (deadline && now >= *deadline) return false;

    const auto wake_at = Earliest(deadline, Earliest(parser_.Deadline(), keyboard_->Deadline(now)));
    timespec timeout{};
    if (wake_at) {
      const auto wait = std::max(*wake_at - now, platform::Nanoseconds(0));
      timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    }
    const bool reading = device_.Active();
    pollfd fds[3] = {
        {reading ? device_.Fd() : -1, static_cast<short>(POLLIN | (output_.Empty() ? 0 : POLLOUT)),
         0},
        {signals_ ? signals_->ReadFd() : -1, POLLIN, 0},
        {wake_fd_, POLLIN, 0},
    };
    const int ready = ::ppoll(fds, 3, wake_at ? &timeout : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) throw TerminatedBySignal{SIGHUP};
    if (ready <= 0) continue;

    if ((fds[1].revents & POLLIN) != 0) HandleSignals();
    if ((fds[0].revents & POLLOUT) != 0) {
      output_.Flush(device_.Fd());
      Refresh();  // the newest screen, now that the old frame has gone
    }
    if ((fds[0].revents & POLLIN) != 0)
      ReadInput();
    else if ((fds[0].revents & (POLLHUP | POLLERR)) != 0)
      throw TerminatedBySignal{SIGHUP};
    if ((fds[2].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
      return false;
    }
  }
}

void TerminalHost::ReadInput() {
  std::uint8_t chunk[kReadChunk];
  for (int i = 0; i < kReadChunksPerWake; ++i) {
    const ssize_t n = ::read(device_.Fd(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) throw TerminatedBySignal{SIGHUP};  // the terminal has gone away
    const platform::Nanoseconds now = Now();
    events_.clear();
    parser_.Feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)), now, events_);
    for (const KeyEvent& event : events_) AcceptKey(event, now);
    if (static_cast<std::size_t>(n) < sizeof chunk) return;
  }
}

void TerminalHost::HandleSignals() {
  for (int signal_number : signals_->Take()) {
    if (SignalRelay::Terminates(signal_number)) throw TerminatedBySignal{signal_number};
    if (!device_.Active() && signal_number != SIGCONT) continue;
    switch (signal_number) {
      case SIGWINCH:
        CheckSize();
        break;
      case SIGTSTP:
        HandBack(TerminalDevice::Goodbye::kKeepScreen);  // Resume repaints it all
        SignalRelay::StopHere(SIGTSTP);
        Resume();
        break;
      case SIGCONT:
        // Also after a SIGSTOP, which nobody can catch: whoever ran meanwhile may
        // have changed the modes and the screen.
        if (!handed_back_) Resume();
        break;
      default:
        break;
    }
  }
}

void TerminalHost::Resume() {
  device_.Enter();
  renderer_.Invalidate();
  size_ = {-1, -1};  // forces the repaint (or the notice) for whatever size it has now
  CheckSize();
}

void TerminalHost::VideoModeSet(platform::DisplayHandover handover) {
  if (handover != platform::DisplayHandover::kHandBack) return;
  handed_back_ = true;
  HandBack(TerminalDevice::Goodbye::kClearScreen);
}

void TerminalHost::HandBack(TerminalDevice::Goodbye goodbye) {
  if (!device_.Active()) return;
  output_.Drain(device_.Fd(), kHandBackDrain);
  // A terminal that has not taken the frame by now gets no more of it (nothing of
  // the screen may follow the hand-back), only the rest of a character it has begun
  // and then the modes back. Those are never dropped: however long the terminal
  // takes, it must not be left on the reader's screen. An ending signal still ends
  // the wait at once.
  output_.DropUnsent();
  const SignalRelay::BlockingCall blocking;
  output_.DrainWhileOpen(device_.Fd());
  device_.Leave(goodbye);
}

void TerminalHost::WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  // On a terminal the text must not land inside the reader's screen.
  if (credits_.OnTerminal()) HandBack(TerminalDevice::Goodbye::kClearScreen);
  // Standard output may be a pipe nobody reads: the write may block for good, so
  // an ending signal must end it. (A reader that has gone just makes it fail.)
  const SignalRelay::BlockingCall blocking;
  credits_.Write(bytes);
}

std::unique_ptr<TerminalHost> OpenTerminalHost(bool force_utf8,
                                               std::optional<std::string_view> colours_option) {
  const char* const term = std::getenv("TERM");
  const TerminalSetup setup = SetupFor(term, std::getenv("COLORTERM"),
                                       ChosenColours(colours_option, std::getenv("KVT8_COLORS")));
  if (!setup.capabilities.cursor_addressing) {
    throw TerminalUnavailable(
        std::string("the reader needs a terminal that can place the cursor, which the type \"") +
        term + "\" (TERM) cannot");
  }
  TerminalHostOptions options;
  options.capabilities = setup.capabilities;
  options.colours = setup.colours;
  options.charset = force_utf8 ? kit::Charset::kUtf8 : kit::CharsetOfLocale();
  options.scroll_band = ArticleWindowRows();
  return std::make_unique<TerminalHost>(TerminalDevice::OpenControlling(), options);
}

}  // namespace kvt8::terminal
