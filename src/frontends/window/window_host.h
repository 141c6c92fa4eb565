// The PC's display and keyboard in a window of its own: the 80x25 screen drawn as a
// VGA colour text mode (9x16 cells, 720x400 pixels) inside a margin in the border
// colour, scaled to the window with even pixels (sharp_picture.h); every
// press, key repeat and release from the system as scan codes; Alt-Enter toggling
// fullscreen; the window closing when the program hands the display back, and
// the credits then going to standard output.
//
// Frames: one is drawn only when a cell or the border changed (or the window system
// asks for its contents again), and only the text rows that changed are scaled and
// sent to the texture. No cursor is ever shown. Where the renderer's presenting really waits
// for the display's refresh (vsync), each present lasts until the next frame and
// the retrace wait ends at once; otherwise it only keeps redraws at most one per
// 70 Hz frame (Host::NextRetraceEnd).
//
// Threads and shared state. SDL's video and events run on the program's thread, as
// SDL requires; every member below is that thread's alone, except:
//   - wake_mutex_ guards wake_open_ and every wake-up event pushed: Wake (any
//     thread: the audio callback, the sound card's watchdog) pushes one only while
//     the window is open, and the program's thread closes the window only after
//     clearing wake_open_ under the same lock. SDL sends a pushed event on to the X
//     server through the window, which must not be destroyed meanwhile.
//   - wake_pending_ (atomic): set by Wake when it queues a wake-up event, cleared
//     by the program's thread when it takes that event; at most one is queued.
//   - the wake-up event itself travels through SDL's event queue, which SDL locks.
// Nothing else is touched off the program's thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "frontends/kit/credits_output.h"
#include "frontends/vga/picture_layout.h"
#include "frontends/vga/text_rasterizer.h"
#include "frontends/window/keyboard_feed.h"
#include "frontends/window/sharp_picture.h"
#include "platform/host.h"

namespace kvt8::window {

// No window could be opened (no display, or the window system refused one).
struct WindowUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The picture's shape, as the window's options name it.
using vga::PixelShape;

struct WindowOptions {
  PixelShape shape = PixelShape::kFourThree;
  bool fullscreen = false;
  // Whole-number scales only (the rest of the window in the margin's colour), rather
  // than the largest picture that fits, scaled sharp.
  bool integer_scale = false;
  // The window's first size as a whole-number scale of the picture; 0 picks the
  // largest that fits the screen's usable area.
  int scale = 0;
  // Where standard output goes (the credits at exit), and whether it is a terminal.
  int standard_output_fd = 1;
  // For measurements: when >= 0, one line per presented frame is written here: the
  // time just after the present returned, in nanoseconds of CLOCK_MONOTONIC, and the
  // border colour it showed (-1 while no screen has been presented yet).
  int frame_log_fd = -1;
};

class WindowHost final : public platform::Host {
 public:
  // Opens the window (shown black until the first Present). Throws
  // WindowUnavailable when there is no display.
  explicit WindowHost(const WindowOptions& options);
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;
  // Destroys the window, and ends the credits with a line break when they went to
  // a terminal. Pre: nothing calls Wake any more (the sound card is gone).
  ~WindowHost() override;

  platform::Nanoseconds Now() override;
  // Draws a frame if the screen or the border changed since the last one. With vsync
  // it blocks until the display takes the frame (at most one refresh).
  void Present(const screen::TextScreen& screen) override;
  // Blocks in SDL's event wait (the last fraction of a millisecond before a
  // deadline in a plain sleep; never spinning) until key bytes are delivered, the
  // deadline passes or Wake is called; window events met meanwhile are handled. A
  // key's release waits for the next call when its press is delivered in this one.
  // Throws platform::StopRequested when another client destroys the window, or when
  // the user closes the window from the window
  // manager: the reader then ends at once, as Alt-X does but without the pause.
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override;
  // Any thread.
  void Wake() override;
  // On a PC the border changes at once: the frame with the new colour is shown now.
  void SetBorderColour(std::uint8_t colour) override;
  // Taking the display changes nothing (the window is already open); handing it
  // back takes the window from the screen, and nothing more is drawn.
  void VideoModeSet(platform::DisplayHandover handover) override;
  void CursorShapeSet(std::uint8_t, std::uint8_t) override {}
  void WriteStandardOutput(std::span<const std::uint8_t> bytes) override;
  platform::Nanoseconds NextRetraceEnd(platform::Nanoseconds now,
                                       std::optional<platform::Nanoseconds> previous_end) override;

  // The window is on the screen: open, and the display not handed back.
  bool Showing() const { return window_ != nullptr && !handed_back_ && !window_gone_; }
  bool PresentWaitsForDisplay() const { return vsync_; }
  // The errno of a write to standard output that failed (0 if none did), except a
  // broken pipe: its reader has gone, which is no failure of ours.
  int OutputError() const { return credits_.Error(); }

 private:
  void OpenWindow();
  void CloseWindow();
  // Whether presenting really waits for the display: a few blank frames are timed.
  bool PresentsArePaced();
  // Handles one event; returns true if it was a wake-up.
  bool Handle(const SDL_Event& event);
  // Throws platform::StopRequested, once, when another client has destroyed the
  // window (x11_watch.h).
  void EndIfDestroyed();
  // SDL's event filter: takes the key events and the X server's raw events (and
  // notes a lost focus) as SDL reads them, on the program's thread, where SDL
  // reads them; lets every other event, and the wake-up pushed from other threads,
  // through untouched.
  static int SDLCALL FilterEvent(void* host, SDL_Event* event);
  // Feeds a key event to the keyboard; returns true for Alt-Enter's press, which
  // the window keeps for itself (the caller toggles fullscreen).
  bool TakeKey(const SDL_KeyboardEvent& key);
  void ToggleFullscreen();
  // Draws the picture, its margin and the surround (black, or the margin's colour
  // at whole scales only), and presents.
  void DrawFrame();

  WindowOptions options_;
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::optional<SharpPicture> sharp_;  // while the renderer is there
  bool vsync_ = false;
  vga::Size windowed_size_;   // to go back to when fullscreen ends
  bool restore_size_ = true;  // false when it was maximised: the window manager knows
  bool video_initialised_ = false;
  Uint32 wake_event_ = 0;
  // Queued by the event filter when it has taken keys, so that SDL's wait ends;
  // at most one at a time (program's thread only).
  Uint32 keys_event_ = 0;
  bool keys_event_queued_ = false;
  std::mutex wake_mutex_;
  bool wake_open_ = false;  // guarded by wake_mutex_
  std::atomic<bool> wake_pending_{false};

  vga::TextRasterizer rasterizer_;
  screen::TextScreen last_screen_{};  // as last presented
  bool have_screen_ = false;          // the texture holds a presented screen
  std::uint8_t border_colour_ = 0;
  std::uint8_t shown_border_colour_ = 0;

  KeyboardFeed keyboard_;
  std::vector<std::uint8_t> batch_;

  bool handed_back_ = false;
  bool window_gone_ = false;  // destroyed by another client
  kit::CreditsOutput credits_;
};

}  // namespace kvt8::window
