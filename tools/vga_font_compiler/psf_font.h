// Reading a PC screen font (PSF, version 1 or 2, as the Linux console keeps them)
// from its bytes: the glyph bitmaps and, when the font carries one, the table of
// Unicode code points that each glyph shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvt8::tools {

struct PsfFont {
  int glyph_count = 0;
  int width = 0;   // pixels
  int height = 0;  // pixel rows
  int bytes_per_row = 0;
  // glyph_count bitmaps of height * bytes_per_row bytes each, glyph 0 first; the
  // leftmost pixel of a row is bit 7 of its first byte.
  std::vector<std::uint8_t> bitmaps;
  // For each glyph the code points it stands for; empty when the font has no table.
  std::vector<std::vector<char32_t>> code_points;

  bool HasUnicodeTable() const { return !code_points.empty(); }
};

struct PsfParse {
  std::optional<PsfFont> font;
  std::string error;  // why the bytes are not a font we can use, when font is absent
};

PsfParse ParsePsf(const std::vector<std::uint8_t>& bytes);

// The whole decompressed content of a gzip file (a plain file is read as it is);
// absent when it cannot be read or is damaged.
std::optional<std::vector<std::uint8_t>> ReadGzipFile(const std::string& path);

}  // namespace kvt8::tools
