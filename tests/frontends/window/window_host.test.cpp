// The window host on SDL's dummy video driver (a window with no display behind it):
// which presents make a frame, how SDL's events become keyboard bytes, and the
// ways a wait ends. Frames are counted through the host's frame log.
#include "frontends/window/window_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace kvt8::window {
namespace {

using platform::Nanoseconds;

class RecordingSink final : public platform::ScanCodeSink {
 public:
  void DeliverScanCode(std::uint8_t byte) override { bytes.push_back(byte); }
  std::vector<std::uint8_t> bytes;
};

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(::pipe2(log_, O_CLOEXEC | O_NONBLOCK), 0);
    WindowOptions options;
    options.scale = 1;
    options.frame_log_fd = log_[1];
    host_.emplace(options);
    for (std::size_t i = 0; i < screen::kScreenBytes; i += 2) {
      screen_.WriteCell(static_cast<screen::ScreenOffset>(i), ' ', 0x07);
    }
  }
  void TearDown() override {
    host_.reset();
    ::close(log_[0]);
    ::close(log_[1]);
    ::unsetenv("SDL_VIDEODRIVER");
  }

  // Frames presented since the last call.
  int NewFrames() {
    char buffer[4096];
    int lines = 0;
    for (;;) {
      const ssize_t n = ::read(log_[0], buffer, sizeof buffer);
      if (n <= 0) return lines;
      for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n' ? 1 : 0;
    }
  }

  // `label`: the layout's keycode for the key; by default what SDL's keymap has.
  static void PushKey(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0,
                      std::optional<SDL_Keycode> label = std::nullopt) {
    SDL_Event event{};
    event.key.keysym.sym = label.value_or(SDL_GetKeyFromScancode(code));
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = code;
    event.key.keysym.mod = mod;
    // 0: the host's event filter took it, as it takes the window system's keys
    // before SDL queues them; only Alt-Enter's press is queued (1).
    ASSERT_GE(SDL_PushEvent(&event), 0);
  }

  static void PushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  // The bytes of one wait that must not block (a deadline already past).
  std::vector<std::uint8_t> Take() {
    RecordingSink sink;
    host_->WaitForInput(sink, host_->Now());
    return sink.bytes;
  }

  int log_[2] = {-1, -1};
  std::optional<WindowHost> host_;
  screen::TextScreen screen_;
};

TEST_F(WindowHostTest, AFrameOnlyWhenACellOrTheBorderChanged) {
  NewFrames();  // whatever opening the window drew
  host_->Present(screen_);
  EXPECT_EQ(NewFrames(), 1) << "the first screen";
  host_->Present(screen_);
  EXPECT_EQ(NewFrames(), 0) << "nothing changed";
  screen_.WriteCell(screen::OffsetOf(12, 40), 'A', 0x1F);
  host_->Present(screen_);
  EXPECT_EQ(NewFrames(), 1) << "one cell";
  host_->SetBorderColour(0x0F);
  EXPECT_EQ(NewFrames(), 1) << "the border shows at once";
  host_->Present(screen_);
  host_->SetBorderColour(0x0F);
  EXPECT_EQ(NewFrames(), 0) << "the same border again";
  host_->VideoModeSet(platform::DisplayHandover::kTake);
  host_->VideoModeSet(platform::DisplayHandover::kHandBack);  // nothing more is drawn
  screen_.WriteCell(0, 'B', 0x07);
  host_->Present(screen_);
  host_->SetBorderColour(0);
  EXPECT_EQ(NewFrames(), 0);
}

TEST_F(WindowHostTest, KeyEventsBecomeScanCodesAPressBeforeItsRelease) {
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, 1);  // a repeat
  PushKey(SDL_KEYUP, SDL_SCANCODE_DOWN);
  PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0x2A, 0xE0, 0x50, 0xE0, 0x50}));
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0xE0, 0xD0, 0xAA}));
  EXPECT_TRUE(Take().empty());
}

TEST_F(WindowHostTest, AltEnterIsTheWindowsOwnAndFocusLossLetsEverythingGo) {
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, 1);
  PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0x38}));  // Alt alone
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LALT);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushKey(SDL_KEYUP, SDL_SCANCODE_LALT);  // came after the focus went: already let go
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0xE0, 0x51}));
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0xE0, 0xD1, 0xB8}));
  EXPECT_TRUE(Take().empty());
}

// Keys go by their labels: an AZERTY M (right of L) is the M key, up and down; the
// German plus key is keypad plus, and its release lets go of what its press sent
// although Shift came down in between; the German sharp s on the US minus sends
// nothing.
TEST_F(WindowHostTest, KeysGoByTheirLabels) {
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, KMOD_NONE, 0, SDLK_m);
  PushKey(SDL_KEYUP, SDL_SCANCODE_SEMICOLON, KMOD_NONE, 0, SDLK_m);
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0x32}));
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0xB2}));
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHTBRACKET, KMOD_NONE, 0, SDLK_PLUS);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHTBRACKET, KMOD_LSHIFT, 1, SDLK_PLUS);
  PushKey(SDL_KEYUP, SDL_SCANCODE_RIGHTBRACKET, KMOD_LSHIFT, 0, SDLK_PLUS);
  PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0x4E, 0x2A, 0x4E}));
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0xCE, 0xAA}));
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_MINUS, KMOD_NONE, 0, 0xDF);
  PushKey(SDL_KEYUP, SDL_SCANCODE_MINUS, KMOD_NONE, 0, 0xDF);
  EXPECT_TRUE(Take().empty());
}

// Alt held as a modifier state alone (a virtual keyboard's, with no Alt key event):
// Alt goes down and up around the key's make, so the BIOS reads Alt-X. With an Alt
// key down nothing is added.
TEST_F(WindowHostTest, AltFromTheModifierStateAloneCountsForTheKey) {
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_X, KMOD_LALT);
  PushKey(SDL_KEYUP, SDL_SCANCODE_X, KMOD_LALT);
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0x38, 0x2D, 0xB8}));
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0xAD}));
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RALT, KMOD_RALT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_RALT);
  EXPECT_EQ(Take(), (std::vector<std::uint8_t>{0xE0, 0x38, 0x10}));
}

TEST_F(WindowHostTest, AWaitEndsAtItsDeadlineOnAWakeOrWhenTheWindowIsClosed) {
  RecordingSink sink;
  const Nanoseconds start = host_->Now();
  EXPECT_FALSE(host_->WaitForInput(sink, start + std::chrono::milliseconds(30)));
  EXPECT_GE(host_->Now() - start, std::chrono::milliseconds(30));

  // From another thread, as the audio callback does; no deadline at all.
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host_->Wake();
    host_->Wake();  // a second one before the first is taken adds nothing
  });
  EXPECT_FALSE(host_->WaitForInput(sink, std::nullopt));
  waker.join();
  EXPECT_FALSE(host_->WaitForInput(sink, host_->Now())) << "a wake-up left over";
  EXPECT_TRUE(sink.bytes.empty());

  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_THROW(host_->WaitForInput(sink, std::nullopt), platform::StopRequested);
}

TEST_F(WindowHostTest, WithoutVsyncTheRetraceWaitOnlyKeepsRedrawsAFrameApart) {
  ASSERT_FALSE(host_->PresentWaitsForDisplay());  // SDL's software renderer
  const Nanoseconds frame = platform::Host::kDisplayFrame;
  const Nanoseconds now(100'000'000);
  EXPECT_EQ(host_->NextRetraceEnd(now, std::nullopt), now);
  EXPECT_EQ(host_->NextRetraceEnd(now, now - frame * 2), now);
  EXPECT_EQ(host_->NextRetraceEnd(now, now - Nanoseconds(5'000'000)),
            now - Nanoseconds(5'000'000) + frame);
}

}  // namespace
}  // namespace kvt8::window
