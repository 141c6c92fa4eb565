// The 80x25 colour text screen as the program sees it: 2,000 cells of two bytes
// (character code, then attribute), row by row. Reading a cell gives back exactly
// what was last written; nothing here knows how the screen is shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvt8::screen {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::size_t kRowBytes = 160;
inline constexpr std::size_t kScreenBytes = 4000;

// Byte offset of a cell: row * 160 + column * 2; the attribute is at offset + 1.
using ScreenOffset = std::uint16_t;

constexpr ScreenOffset OffsetOf(int row, int column) {
  return static_cast<ScreenOffset>(row * 160 + column * 2);
}

// A full-screen picture laid out exactly like the screen.
using ScreenImage = std::array<std::uint8_t, kScreenBytes>;
using ScreenImageView = std::span<const std::uint8_t, kScreenBytes>;

struct TextScreen {
  ScreenImage bytes{};

  std::uint8_t& operator[](std::size_t offset) { return bytes[offset]; }
  std::uint8_t operator[](std::size_t offset) const { return bytes[offset]; }

  void WriteCell(ScreenOffset offset, std::uint8_t character, std::uint8_t attribute) {
    bytes[offset] = character;
    bytes[offset + 1u] = attribute;
  }
  std::uint8_t CharacterAt(int row, int column) const { return bytes[OffsetOf(row, column)]; }
  std::uint8_t AttributeAt(int row, int column) const { return bytes[OffsetOf(row, column) + 1u]; }

  friend bool operator==(const TextScreen&, const TextScreen&) = default;
};

}  // namespace kvt8::screen
