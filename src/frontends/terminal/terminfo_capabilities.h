// A terminal type's capabilities from its terminfo entry, through ncurses'
// low-level terminfo interface (setupterm, tigetflag, tigetstr, tigetnum); nothing
// of curses' screen handling.
//
// Threads: the program's thread (terminfo keeps the entry in a global while it
// reads it).
#pragma once

#include <optional>

#include "frontends/terminal/terminal_capabilities.h"

namespace kvt8::terminal {

// The entry of terminal type `term`; nullopt when there is none (or `term` is null
// or empty).
std::optional<TerminalCapabilities> CapabilitiesFromTerminfo(const char* term);

// Whether the entry of `term` has the string capability `name` ("el", "csr"), for
// checks of what is sent to such a terminal.
bool TerminfoHasString(const char* term, const char* name);

// The same, or TerminalCapabilities::XtermCompatible where the type has no entry.
TerminalCapabilities CapabilitiesOrXtermCompatible(const char* term);

}  // namespace kvt8::terminal
