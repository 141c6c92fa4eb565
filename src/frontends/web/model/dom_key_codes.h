// The page's keys as a PC keyboard sends them: KeyboardEvent.code (the key's place
// on the keyboard, whatever the layout or the modifiers) to the bytes of scan code
// set 1 that the keyboard controller hands the program, and the keys that type
// characters to the US key of their character (ActsAsCode). The grey keys of the
// 102-key keyboard come with E0h, the keypad's own keys without it. Print Screen
// and Pause send what a real keyboard sends with nothing else held. Keys a 102-key
// keyboard lacks (the Windows and menu keys, media keys) send nothing.
//
// Pure functions, no browser: the page hands the code over as a string.
#pragma once

#include <string_view>

#include "frontends/kit/scan_bytes.h"

namespace kvt8::web {

using kit::ScanBytes;

// The bytes of a press, and of each typematic repeat; empty for a key no PC has.
ScanBytes MakeBytesForCode(std::string_view code);
// The bytes of a release; empty for a key no PC has and for Pause, which sends
// nothing when it is let go.
ScanBytes BreakBytesForCode(std::string_view code);

// The KeyboardEvent.code of the US key that the key at `code` acts as, by its
// label: for the main block's keys that type characters, the US key of `label`
// (KeyboardEvent.key's one character; 0 for none, as for a dead key), with Shift
// held or not (kit/key_labels.h), and "" where it sends nothing; every other key is
// itself. So an AZERTY M, "Semicolon" with "m", acts as "KeyM", and a German "-",
// "Slash", as "Minus".
std::string_view ActsAsCode(std::string_view code, char32_t label, bool shift_held);

// Whether the key is on a PC keyboard at all.
inline bool IsPcKey(std::string_view code) { return !MakeBytesForCode(code).Empty(); }

}  // namespace kvt8::web
