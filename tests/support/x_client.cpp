/*
 * Acts on an X server over connections separate from the program under test. The free functions
 * each open a connection, do one thing and close it, returning false if the display cannot be
 * opened; KeyInjector keeps one connection for its whole life. Xlib queues requests, so code that
 * changes something ends with XSync, or with XFlush where it need not wait for the server.
 */
#include "support/x_client.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace kvt8::testing {

bool AskToClose(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the event to the client that created the window, whatever events it
  // selected. A nonzero status means the event was queued, not that the window closed.
  const Status sent = XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
  XCloseDisplay(x);
  return sent != 0;
}

bool DestroyWindow(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XDestroyWindow(x, window);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

bool MinimumSizeHint(const std::string& display, unsigned long window, WindowSize& size) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XSizeHints hints{};
  long supplied = 0;
  const bool got = XGetWMNormalHints(x, window, &hints, &supplied) != 0;
  // The hints start zeroed, so a window without the property also gives 0x0. The caller's size
  // stays untouched only when the display cannot be opened.
  size =
      (hints.flags & PMinSize) != 0 ? WindowSize{hints.min_width, hints.min_height} : WindowSize{};
  XCloseDisplay(x);
  return got;
}

bool FocusNowhere(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XSetInputFocus(x, None, RevertToNone, CurrentTime);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

KeyInjector::KeyInjector(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

KeyInjector::~KeyInjector() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool KeyInjector::Key(const std::string& keysym_name, bool press) {
  auto* x = static_cast<Display*>(display_);
  if (x == nullptr) return false;
  const KeySym keysym = XStringToKeysym(keysym_name.c_str());
  const KeyCode keycode = XKeysymToKeycode(x, keysym);
  // An unknown name gives NoSymbol; a known one absent from the server's keyboard mapping gives
  // keycode 0.
  if (keysym == NoSymbol || keycode == 0) return false;
  const bool sent = XTestFakeKeyEvent(x, keycode, press ? True : False, CurrentTime) != 0;
  XFlush(x);
  return sent;
}

bool KeyInjector::Taps(const std::string& keysym_name, int count) {
  auto* x = static_cast<Display*>(display_);
  if (x == nullptr) return false;
  const KeyCode keycode = XKeysymToKeycode(x, XStringToKeysym(keysym_name.c_str()));
  if (keycode == 0) return false;
  constexpr int kTapsPerFlush = 1000;
  for (int i = 0; i < count; ++i) {
    if (XTestFakeKeyEvent(x, keycode, True, CurrentTime) == 0) return false;
    if (XTestFakeKeyEvent(x, keycode, False, CurrentTime) == 0) return false;
    // The first tap leaves at once, then every thousandth: with a count of 2500, flushes follow
    // taps 1, 1001 and 2001, and the XSync below delivers the last 499.
    if (i % kTapsPerFlush == 0) XFlush(x);
  }
  XSync(x, False);
  return true;
}

bool KeyInjector::SetRepeat(int delay_ms, int interval_ms) {
  auto* x = static_cast<Display*>(display_);
  if (x == nullptr) return false;
  // The rate belongs to the server's core keyboard, so it outlasts this connection.
  const bool set = XkbSetAutoRepeatRate(x, XkbUseCoreKbd, static_cast<unsigned>(delay_ms),
                                        static_cast<unsigned>(interval_ms)) != 0;
  XSync(x, False);
  return set;
}

}  // namespace kvt8::testing
