// Keys by the character on them. The reader knows a US keyboard's keys: it reads M,
// X and Q, minus and equals by their place on that keyboard. A key of the main block
// that types a character sends here the US key that types it, wherever the user's
// layout puts that character, so the key labelled M is the M key on an AZERTY
// keyboard too, and the key labelled minus is minus on a German one; Alt, Ctrl and
// Shift stay as the user holds them, so Alt-Q, Ctrl-M and Shift with equals are what
// they are on a US keyboard. Plus typed without Shift (the German and Nordic plus
// key) counts as keypad plus, which the reader takes for equals; plus typed with Shift
// is the US Shift with equals, which it ignores. A key that types no character a US
// keyboard has (a dead key, a letter of another alphabet) keeps its place, but at the
// US minus and equals places, where it would pass for those keys (the German ß and
// acute accent), it sends nothing. Every other key (Esc, Enter, the grey keys, the
// keypad, the modifiers, the function keys) keeps its place.
//
// Pure functions, for every front end whose keyboard reports both a key's place and
// its character (SDL's scancode and keycode; KeyboardEvent.code and key).
#pragma once

#include <cstdint>

namespace kvt8::kit {

// The set-1 make code to send for a key whose place is `position` (the make code of
// the US key there, without the E0h of the grey keys: those never reach this), whose
// layout gives it `label` (the character typed, 0 for none; either case of a letter),
// with Shift held or not. 0: send nothing for this key.
std::uint8_t MakeCodeByLabel(std::uint8_t position, char32_t label, bool shift_held);

}  // namespace kvt8::kit
