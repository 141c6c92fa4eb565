/*
 * Decodes both PSF versions from a byte buffer into one PsfFont. ParsePsf picks the version by its
 * magic number, checks that the bitmaps fit in the buffer, copies them, and lets the version's
 * table reader fill code_points from the bytes that follow. Failures come back as a PsfParse with
 * a reason and no font. ReadGzipFile is independent of the parser and yields a buffer of the kind
 * it takes.
 */
#include "vga_font_compiler/psf_font.h"

#include <zlib.h>

#include <cstddef>

namespace kvt8::tools {
namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1StartSequence = 0xFFFE;

constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2StartSequence = 0xFE;

// Does no bounds check: ParsePsf asks for 32 bytes first, which covers its last read, at offset
// 28.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

PsfParse Fail(std::string why) { return {std::nullopt, std::move(why)}; }

// PSF1 table: per glyph, 16-bit little-endian code points, then FFFEh before any
// multi-point sequences (which name no single glyph and are skipped), then FFFFh.
bool ReadPsf1Table(const std::vector<std::uint8_t>& b, std::size_t at, PsfFont& font) {
  // One list per glyph, even if it stays empty, so the index in code_points is the glyph number.
  font.code_points.assign(static_cast<std::size_t>(font.glyph_count), {});
  for (auto& points : font.code_points) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > b.size()) return false;
      const auto value = static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      if (value == kPsf1StartSequence) in_sequence = true;
      // Values inside sequences are dropped but still read, since only the separator tells where
      // the next glyph's entry starts.
      if (!in_sequence) points.push_back(value);
    }
  }
  return true;
}

// One UTF-8 code point of a PSF2 table at `at`; absent when it is malformed.
std::optional<char32_t> NextUtf8(const std::vector<std::uint8_t>& b, std::size_t& at) {
  // The caller has checked that a byte is left at this position; continuation bytes are checked
  // below.
  const std::uint8_t lead = b[at++];
  int extra = 0;
  char32_t point = 0;
  if (lead < 0x80) {
    point = lead;
  } else if ((lead & 0xE0u) == 0xC0u) {
    extra = 1, point = lead & 0x1Fu;
  } else if ((lead & 0xF0u) == 0xE0u) {
    extra = 2, point = lead & 0x0Fu;
  } else if ((lead & 0xF8u) == 0xF0u) {
    extra = 3, point = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= b.size() || (b[at] & 0xC0u) != 0x80u) return std::nullopt;
    // Each continuation byte adds six bits: E2h 96h 88h starts as 2h, becomes 96h and ends as
    // 2588h.
    point = point << 6 | (b[at++] & 0x3Fu);
  }
  return point;
}

// PSF2 table: per glyph, UTF-8 code points, then FEh before any sequences, then FFh.
bool ReadPsf2Table(const std::vector<std::uint8_t>& b, std::size_t at, PsfFont& font) {
  font.code_points.assign(static_cast<std::size_t>(font.glyph_count), {});
  for (auto& points : font.code_points) {
    bool in_sequence = false;
    for (;;) {
      if (at >= b.size()) return false;
      // Both markers must be tested before decoding: FFh and FEh are no UTF-8 lead bytes, and
      // NextUtf8 would reject them as malformed.
      if (b[at] == kPsf2Separator) {
        ++at;
        break;
      }
      if (b[at] == kPsf2StartSequence) {
        ++at;
        in_sequence = true;
        continue;
      }
      // Decoded within sequences too, which moves the position on and lets malformed bytes there
      // fail the table.
      const auto point = NextUtf8(b, at);
      if (!point) return false;
      if (!in_sequence) points.push_back(*point);
    }
  }
  return true;
}

}  // namespace

PsfParse ParsePsf(const std::vector<std::uint8_t>& b) {
  PsfFont font;
  if (b.size() >= 4 && b[0] == kPsf1Magic[0] && b[1] == kPsf1Magic[1]) {
    const std::uint8_t mode = b[2];
    font.glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
    font.width = 8;
    font.height = b[3];
    font.bytes_per_row = 1;
    const std::size_t size = static_cast<std::size_t>(font.glyph_count) * font.height;
    if (b.size() < 4 + size) return Fail("the glyph bitmaps are cut short");
    font.bitmaps.assign(b.begin() + 4, b.begin() + static_cast<std::ptrdiff_t>(4 + size));
    // Either flag means that a table follows the bitmaps, so both lead to the same reader.
    if ((mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0 &&
        !ReadPsf1Table(b, 4 + size, font)) {
      return Fail("the Unicode table is cut short");
    }
    return {font, ""};
  }
  if (b.size() >= 32 && b[0] == kPsf2Magic[0] && b[1] == kPsf2Magic[1] && b[2] == kPsf2Magic[2] &&
      b[3] == kPsf2Magic[3]) {
    const std::uint32_t header_size = Le32(b, 8);
    const std::uint32_t flags = Le32(b, 12);
    const std::uint32_t count = Le32(b, 16);
    const std::uint32_t glyph_bytes = Le32(b, 20);
    const std::uint32_t height = Le32(b, 24);
    const std::uint32_t width = Le32(b, 28);
    // These limits come before the casts to int and the products below: a row is then at most 8
    // bytes, a glyph 512 and all bitmaps 32 MiB.
    if (count > 65536 || height > 64 || width > 64 || width == 0) {
      return Fail("the header gives an implausible font size");
    }
    font.glyph_count = static_cast<int>(count);
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    // Rows are padded to whole bytes: a width of 9 gives (9 + 7) / 8 = 2.
    font.bytes_per_row = static_cast<int>((width + 7) / 8);
    if (glyph_bytes != static_cast<std::uint32_t>(font.bytes_per_row * font.height)) {
      return Fail("the glyph size does not match its width and height");
    }
    const std::size_t size = static_cast<std::size_t>(count) * glyph_bytes;
    // The bitmaps start at header_size, not at 32, so a longer header is skipped whole; a shorter
    // one would overlap the fields just read.
    if (header_size < 32 || b.size() < header_size + size) {
      return Fail("the glyph bitmaps are cut short");
    }
    font.bitmaps.assign(b.begin() + header_size,
                        b.begin() + static_cast<std::ptrdiff_t>(header_size + size));
    if ((flags & kPsf2HasTable) != 0 && !ReadPsf2Table(b, header_size + size, font)) {
      return Fail("the Unicode table is cut short or not UTF-8");
    }
    return {font, ""};
  }
  return Fail("not a PSF font (neither the version 1 nor the version 2 magic number)");
}

std::optional<std::vector<std::uint8_t>> ReadGzipFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  int got = 0;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + got);
  // gzread gives 0 at the end and a negative number on an error. The result is judged after
  // closing, so the handle is released either way.
  const bool damaged = got < 0;
  gzclose(file);
  if (damaged) return std::nullopt;
  return out;
}

}  // namespace kvt8::tools
