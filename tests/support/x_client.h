// What a test or a benchmark does as an X client of its own: what a window manager
// sends, focus changes, and XTest key events timed from the caller's side. Kept out
// of the headers that include GoogleTest, since Xlib's macros (None, Status, Bool)
// collide with it.
#pragma once

#include <string>

namespace kvt8::testing {

// Sends WM_DELETE_WINDOW to `window`, as a window manager does when the user closes it.
bool AskToClose(const std::string& display, unsigned long window);

// Destroys `window` from a connection of its own, as another client may.
bool DestroyWindow(const std::string& display, unsigned long window);

// The smallest size `window` asks the window manager to let it have (its
// WM_NORMAL_HINTS), as width and height; 0x0 when it asks for none.
struct WindowSize {
  int width = 0;
  int height = 0;
};
bool MinimumSizeHint(const std::string& display, unsigned long window, WindowSize& size);

// Takes the keyboard focus away from every window, as a click elsewhere would.
bool FocusNowhere(const std::string& display);

// A connection for sending key events through XTest, as the keyboard would.
class KeyInjector {
 public:
  explicit KeyInjector(const std::string& display);
  KeyInjector(const KeyInjector&) = delete;
  KeyInjector& operator=(const KeyInjector&) = delete;
  ~KeyInjector();

  bool Connected() const { return display_ != nullptr; }
  // Presses or releases the key of `keysym_name` ("Down", "Escape") and flushes the
  // event to the server.
  bool Key(const std::string& keysym_name, bool press);
  // Taps the key `count` times (press, release) as fast as the server takes them,
  // and returns once the server has had them all.
  bool Taps(const std::string& keysym_name, int count);
  // The server's key repeat: the first repeat `delay_ms` after the press, then one
  // every `interval_ms` (XKB's AutoRepeat control).
  bool SetRepeat(int delay_ms, int interval_ms);

 private:
  void* display_ = nullptr;
};

}  // namespace kvt8::testing
