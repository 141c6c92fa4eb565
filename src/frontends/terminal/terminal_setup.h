// How the reader writes to the terminal it runs on: what the terminal type can do
// (its terminfo entry, or the set xterm-compatible terminals share where it has
// none) and the colours to write with. Decided once at start-up from TERM,
// COLORTERM and the user's choice (--colors, or KVT8_COLORS).
//
// The colours follow what terminals do today rather than the letter of an entry:
// - an entry of 8 colours gets the bright ones through SGR 90 to 97 and 100 to
//   107, which practically every emulator and multiplexer understands (GNU screen
//   passes them on), while many show bold in the same colour, not brighter; bold
//   stays for the bright ones only on consoles known to be real 8-colour devices
//   that show bold as bright (the Linux console, FreeBSD's, ANSI.SYS's kind);
// - an entry of 256 colours or more gets 24-bit colour where COLORTERM offers it
//   (a multiplexer's 8-colour type passes none on), the sixteen otherwise;
// - an entry with no colours (vt100, vt220) gets none: plain, bold and reverse
//   video (kit::MonochromeCell).
#pragma once

#include <optional>
#include <string_view>

#include "frontends/kit/ansi_palette.h"
#include "frontends/terminal/terminal_capabilities.h"

namespace kvt8::terminal {

struct TerminalSetup {
  TerminalCapabilities capabilities;
  kit::ColourMode colours = kit::ColourMode::kStandard16;
};

// The user's choice of colours by name: "16", "256" or "24bit"; nullopt for any
// other name.
std::optional<kit::ColourMode> ColourModeNamed(std::string_view name);
// For the command line's check of --colors.
bool IsColourModeName(std::string_view name);

// The colours the user chose: `option` (--colors), else the environment variable
// KVT8_COLORS's value `variable` (may be null), where it names a mode.
std::optional<kit::ColourMode> ChosenColours(std::optional<std::string_view> option,
                                             const char* variable);

// Whether terminal type `term` is a console known to show bold as bright and to
// have only the eight colours.
bool IsBoldBrightConsole(std::string_view term);

// The set-up for terminal type `term` (may be null: no entry), with COLORTERM's
// value `colorterm` (may be null) and the colours the user chose, which win.
TerminalSetup SetupFor(const char* term, const char* colorterm,
                       std::optional<kit::ColourMode> chosen);

}  // namespace kvt8::terminal
