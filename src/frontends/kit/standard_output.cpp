/*
 * Turns code page 437 bytes into terminal text, and writes byte blocks to a descriptor in full.
 */
#include "frontends/kit/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "frontends/kit/cp437.h"

namespace kvt8::kit {

std::string TextForTerminal(std::span<const std::uint8_t> text, Charset charset) {
  std::string out;
  out.reserve(text.size() * 3);
  // Carried from glyph to glyph, so AppendGlyph knows which set the text so far has left selected.
  SelectedSet selected = SelectedSet::kAscii;
  for (std::uint8_t code : text) {
    if (code == '\r' || code == '\n')
      out += static_cast<char>(code);
    else
      AppendGlyph(out, code, charset, selected);
  }
  if (selected != SelectedSet::kAscii) out += "\x1b(B";
  return out;
}

bool WriteAllTo(int fd, const void* bytes, std::size_t length) {
  const auto* p = static_cast<const char*>(bytes);
  while (length > 0) {
    // A write may take only part: 4 of 10 bytes leaves 6 for the next round. A return of 0 counts
    // as failure, so the loop cannot spin.
    const ssize_t n = ::write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kvt8::kit
