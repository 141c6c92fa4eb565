/*
 * Sets up the text display through VideoBios and copies raw cell bytes between a TextScreen and
 * buffers the caller owns.
 */
#include "screen/screen_ops.h"

#include <algorithm>

namespace kvt8::screen {

void InitTextDisplay(VideoBios& bios) {
  // Must come first: the mode set brings back the normal cursor, which the last call then hides.
  bios.SetVideoMode3();
  bios.SelectDisplayPage0();
  bios.SetCursorShape(0x18, 0x00);  // start below end: no cursor
}

void ShowImage(TextScreen& screen, ScreenImageView image) {
  std::copy(image.begin(), image.end(), screen.bytes.begin());
}

void SaveScreen(const TextScreen& screen, std::span<std::uint8_t, kScreenBytes> buffer) {
  std::copy(screen.bytes.begin(), screen.bytes.end(), buffer.begin());
}

void RestoreScreen(TextScreen& screen, std::span<const std::uint8_t, kScreenBytes> buffer) {
  std::copy(buffer.begin(), buffer.end(), screen.bytes.begin());
}

void SaveRect(const TextScreen& screen, ScreenOffset top_left, std::uint8_t width,
              std::uint8_t height, std::span<std::uint8_t> buffer) {
  const std::size_t row_bytes = std::size_t{width} * 2;
  for (std::size_t i = 0; i < height; ++i) {
    // Screen rows lie 160 bytes apart, buffer rows only row_bytes: with top_left 164 and width 10,
    // row 2 goes from screen byte 484 to buffer byte 40.
    const auto from = screen.bytes.begin() + static_cast<std::ptrdiff_t>(top_left + kRowBytes * i);
    std::copy_n(from, row_bytes, buffer.begin() + static_cast<std::ptrdiff_t>(i * row_bytes));
  }
}

// Needs the width the buffer was saved with, since a different one shifts every row after the
// first.
void RestoreRect(TextScreen& screen, ScreenOffset top_left, std::uint8_t width, std::uint8_t height,
                 std::span<const std::uint8_t> buffer) {
  const std::size_t row_bytes = std::size_t{width} * 2;
  for (std::size_t i = 0; i < height; ++i) {
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(i * row_bytes), row_bytes,
                screen.bytes.begin() + static_cast<std::ptrdiff_t>(top_left + kRowBytes * i));
  }
}

void PaintAttributes(TextScreen& screen, ScreenOffset offset, std::uint8_t count,
                     std::uint8_t attribute) {
  // The offset must be a cell's character byte: 160 with count 3 sets bytes 161, 163 and 165.
  for (std::size_t k = 0; k < count; ++k) screen.bytes[offset + 2 * k + 1] = attribute;
}

}  // namespace kvt8::screen
