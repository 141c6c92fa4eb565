// Start-up's question to the terminal: does it speak the kitty keyboard protocol,
// and how are the modes the reader changes set now? The query asks for its kitty
// keyboard flags, the state of each of those modes (DECRQM) and then for its
// primary device attributes, which every terminal answers; a kitty flags answer
// before the attributes means yes, and the modes reported go back as they were at
// every way out. Only then are the reader's modes set. Where the kitty flags came,
// they are pushed and the keyboard query is sent again, to see that they took:
// without the event types (some terminals know only part of the protocol) no
// releases would come, and the made-up ones are needed after all. Each wait is
// bounded, for terminals (and programs playing one) that answer nothing.
//
// Threads: the program's thread.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "frontends/terminal/key_parser.h"
#include "frontends/terminal/terminal_device.h"
#include "platform/host.h"

namespace kvt8::terminal {

// Long enough for an answer over ssh; short enough not to be noticed at start-up.
inline constexpr std::chrono::milliseconds kKeyboardQueryTimeout{250};

// The mode for what the terminal said: the kitty protocol where it answered the
// first query with its flags and the second with the event types among them;
// xterm's modifyOtherKeys elsewhere (terminals that do not know it ignore it),
// also when nothing answered.
KeyboardMode ChooseKeyboardMode(const KeyParser::Replies& replies);

// Writes the start-up query, reads what comes through `parser` until the device
// attributes arrive, `interrupt_fd` becomes readable (a signal to act on; it is
// not read) or kKeyboardQueryTimeout passes; notes the modes reported on `device`
// and enters it; where the kitty flags came, pushes them and asks again in the
// same way. Leaves the chosen mode on and returns it. Keys typed meanwhile are
// appended to `typed`, for the keyboard model. Pre: `device` has its input taken
// and is not entered. Blocks for at most twice the timeout.
KeyboardMode NegotiateKeyboardMode(TerminalDevice& device, KeyParser& parser, int interrupt_fd,
                                   const std::function<platform::Nanoseconds()>& now,
                                   std::vector<KeyEvent>& typed);

}  // namespace kvt8::terminal
