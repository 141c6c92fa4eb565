// What a PC keyboard sends for a key: SDL's physical scancodes (the key's place on
// the keyboard, whatever the layout) to the bytes of scan code set 1 that the
// keyboard controller hands the program, one byte per keyboard interrupt. Pure
// functions, safe on any thread.
//
// The grey keys of the 102-key keyboard (the cursor block, Insert, Delete, Home,
// End, PgUp, PgDn, keypad Enter and slash, right Ctrl and right Alt) come with the
// prefix E0h; the keypad's own keys come without it. Print Screen and Pause send
// what a real keyboard sends with no Shift, Ctrl or Alt held: Print Screen is
// E0 2A E0 37 and on release E0 B7 E0 AA; Pause is E1 1D 45 E1 9D C5 on the press
// and nothing on the release. Alt with Print Screen, which SDL reports as SysRq,
// is 54h. The Windows and menu keys and the keys a 102-key keyboard lacks send
// nothing.
#pragma once

#include <SDL_scancode.h>

#include "frontends/kit/scan_bytes.h"

namespace kvt8::window {

using kit::ScanBytes;

// The make code of a press (and of every typematic repeat), E0h first for the grey
// keys; empty when the key is not on a PC keyboard.
ScanBytes MakeBytes(SDL_Scancode key);

// The break code of a release: the make with bit 7 set, after the same prefix.
ScanBytes BreakBytes(SDL_Scancode key);

}  // namespace kvt8::window
