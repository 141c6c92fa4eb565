// The text the program prints to standard output (code page 437, the credits at
// exit) as it reaches wherever standard output goes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "frontends/kit/charset.h"

namespace kvt8::kit {

// For a terminal: every code as its glyph in the terminal's character set (UTF-8,
// or the line-drawing fallback, which ends back in the ASCII set), except CR and
// LF, which keep moving the cursor as they do on a console.
std::string TextForTerminal(std::span<const std::uint8_t> text, Charset charset = Charset::kUtf8);

// Writes all of `bytes` to `fd` (blocking as needed). Returns false on an error.
bool WriteAllTo(int fd, const void* bytes, std::size_t length);

}  // namespace kvt8::kit
