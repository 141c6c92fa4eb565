// Reading the cells of a 4,000-byte screen image in the tests.
#pragma once

#include <cstdint>
#include <string>

#include "screen/text_screen.h"

namespace kvt8::data::testing {

inline std::uint8_t CharAt(screen::ScreenImageView image, int row, int column) {
  return image[screen::OffsetOf(row, column)];
}
inline std::uint8_t AttrAt(screen::ScreenImageView image, int row, int column) {
  return image[screen::OffsetOf(row, column) + 1u];
}

// The characters of columns first..last of one row.
inline std::string RowText(screen::ScreenImageView image, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(CharAt(image, row, column)));
  }
  return text;
}

}  // namespace kvt8::data::testing
