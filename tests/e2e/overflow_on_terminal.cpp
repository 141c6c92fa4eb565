// Test program, never installed: takes the controlling terminal as the reader does
// (its modes, its keyboard mode, its signal relay) and then overflows its stack, so
// that the test can see what the crash handler gives the terminal back.
//
// Usage: overflow_on_terminal kitty|modify-other-keys
#include <cstdio>
#include <cstring>

#include "frontends/terminal/signal_relay.h"
#include "frontends/terminal/terminal_device.h"

namespace {

// Deep enough for any stack: each call keeps a frame the compiler cannot fold away.
volatile int g_bottom = -1;  // never reached: the stack ends first
int Recurse(int depth) {
  if (depth == g_bottom) return 0;
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  using kvt8::terminal::KeyboardMode;
  if (argc != 2) return 2;
  const KeyboardMode mode =
      std::strcmp(argv[1], "kitty") == 0 ? KeyboardMode::kKitty : KeyboardMode::kModifyOtherKeys;
  kvt8::terminal::SignalRelay relay;
  kvt8::terminal::TerminalDevice device = kvt8::terminal::TerminalDevice::OpenControlling();
  device.Enter();
  device.SetKeyboardMode(mode);
  return Recurse(0);
}
