// The screen's characters as the page's text: code page 437 codes to Unicode, in
// UTF-8, for the screen-reader copy of the rows and the live region.
#pragma once

#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace kvt8::web {

// Code page 437 bytes as UTF-8; LF stays a line break (the narrator joins lines
// with it), every other code is its glyph.
std::string Cp437AsUnicode(std::string_view cp437);

// The 25 rows, each without its trailing blanks, joined by LF; every code in a
// row, 0Ah included, is its glyph.
std::string ScreenAsUnicode(const screen::TextScreen& screen);

}  // namespace kvt8::web
