#include "frontends/window/x11_watch.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <vector>

#include "frontends/kit/exit_codes.h"

namespace kvt8::window::x11 {
namespace {

std::atomic<unsigned long> g_window{0};  // the watched window's X id
Display* g_display = nullptr;            // its connection (program's thread)
// Keys down as the key events SDL has dispatched so far left them, by key code.
std::bitset<256> g_keys_down;
std::atomic<bool> g_destroyed{false};
XErrorHandler g_previous_error_handler = nullptr;
std::optional<char32_t> g_key_label;  // of the last event noted, if it was a press

// The character a keysym stands for: Latin-1's are their own codes, and the rest of
// Unicode is 0x1000000 above; 0 for the others (dead keys, function keys).
char32_t CharacterOf(KeySym symbol) {
  if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF))
    return static_cast<char32_t>(symbol);
  if (symbol >= 0x1000100 && symbol <= 0x110FFFF) return static_cast<char32_t>(symbol - 0x1000000);
  return 0;
}

[[noreturn]] int OnConnectionLost(Display*) {
  // Async-signal-safe calls only: another thread may be in Xlib or in malloc.
  static constexpr char kMessage[] =
      "kvt8-window: the display has gone away (the X server connection was lost)\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(kit::kCannotStartExit);
}

int OnError(Display* display, XErrorEvent* error) {
  const bool gone_kind = error->error_code == BadWindow || error->error_code == BadDrawable;
  const unsigned long window = g_window.load();
  if (gone_kind && window != 0 && error->resourceid == window) g_destroyed.store(true);
  // After the window has gone, SDL's requests on it fail: no error of ours.
  if (g_destroyed.load() && (gone_kind || error->error_code == BadMatch)) return 0;
  return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

}  // namespace

void InstallHandlers() {
  XSetIOErrorHandler(OnConnectionLost);
  const XErrorHandler previous = XSetErrorHandler(OnError);
  if (previous != OnError) g_previous_error_handler = previous;
}

bool WatchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  g_destroyed.store(false);
  g_window.store(info.info.x11.window);
  g_display = info.info.x11.display;
  return true;
}

void ThinKeyFlood() {
  if (g_display == nullptr || XEventsQueued(g_display, QueuedAlready) <= kThinAbove) return;
  std::vector<XEvent> queued;
  while (XEventsQueued(g_display, QueuedAlready) > 0) {
    queued.emplace_back();
    XNextEvent(g_display, &queued.back());  // from the queue: never blocks
  }
  std::vector<bool> keep(queued.size(), true);
  std::bitset<256> down = g_keys_down;  // as the events kept will leave them
  std::bitset<256> press_dropped;
  int presses = 0;
  for (std::size_t i = 0; i < queued.size(); ++i) {
    const XEvent& event = queued[i];
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const unsigned code = event.xkey.keycode & 0xFF;
    if (event.type == KeyPress) {
      keep[i] = down[code] || presses < kPressesKept;  // a repeat puts nothing down
      if (keep[i] && !down[code]) ++presses;
      press_dropped[code] = !keep[i];
      if (keep[i]) down[code] = true;
    } else {
      keep[i] = down[code] || !press_dropped[code];
      if (keep[i]) down[code] = false;
    }
  }
  // Back in their order: each goes to the head of the queue.
  for (std::size_t i = queued.size(); i-- > 0;) {
    if (keep[i]) XPutBackEvent(g_display, &queued[i]);
  }
}

void NoteEvent(const SDL_SysWMmsg* message) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message->msg.x11.event;
  g_key_label.reset();
  if (event.type == KeyPress && g_display != nullptr) {
    const KeySym symbol =
        XkbKeycodeToKeysym(g_display, static_cast<KeyCode>(event.xkey.keycode),
                           static_cast<int>(XkbGroupForCoreState(event.xkey.state)), 0);
    g_key_label = CharacterOf(symbol);
  }
  if (event.type == KeyPress) g_keys_down[event.xkey.keycode & 0xFF] = true;
  if (event.type == KeyRelease) g_keys_down[event.xkey.keycode & 0xFF] = false;
  if (event.type == DestroyNotify && event.xdestroywindow.window == g_window.load())
    g_destroyed.store(true);
}

bool WindowDestroyed() { return g_destroyed.load(); }

std::optional<char32_t> TakeKeyLabel() {
  const std::optional<char32_t> label = g_key_label;
  g_key_label.reset();
  return label;
}

}  // namespace kvt8::window::x11
