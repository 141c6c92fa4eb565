// What a PC keyboard sends for a key: SDL's physical scancodes (the key's place on
// the keyboard, whatever the layout) to the bytes of scan code set 1 that the
// keyboard controller hands the program, one byte per keyboard interrupt; and, for
// the keys that type characters, the US key of the character on them, so that keys
// act by their labels in any layout (CodesForKey). Pure functions, safe on any
// thread.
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

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include "frontends/kit/scan_bytes.h"

namespace kvt8::window {

using kit::ScanBytes;

// The make code of a press (and of every typematic repeat), E0h first for the grey
// keys; empty when the key is not on a PC keyboard.
ScanBytes MakeBytes(SDL_Scancode key);

// The break code of a release: the make with bit 7 set, after the same prefix.
ScanBytes BreakBytes(SDL_Scancode key);

// The codes for a key at `key` whose layout gives it `label` (the character of its
// SDL keycode, or of the layout's own symbol for it; 0 for none), with Shift held or
// not: the main block's keys that type characters send the US key of their label
// (kit/key_labels.h), or nothing; every other key sends MakeBytes and BreakBytes.
kit::KeyScanBytes CodesForKey(SDL_Scancode key, char32_t label, bool shift_held);

// The character of an SDL keycode, 0 for a keycode that stands for no character.
char32_t LabelOf(SDL_Keycode keycode);

// `make` with Alt's make before it and Alt's break after it: a key pressed while the
// window system says Alt is held although no Alt key went down here (a virtual
// keyboard that sends Alt as a modifier state alone). Unchanged where the bytes would
// not fit.
ScanBytes WithAltAround(const ScanBytes& make);

}  // namespace kvt8::window
