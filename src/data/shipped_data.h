// The data compiled into the reader: both pictures, the menu tree, the credits
// text, the viewer layout and the song. Each is authored in a readable source file
// in this folder and turned into bytes at build time by a generator in tools/.
#pragma once

#include <cstdint>
#include <span>

#include "screen/text_screen.h"

namespace kvt8::data {

struct ProgramData {
  screen::ScreenImageView main_screen_image;
  screen::ScreenImageView viewer_frame_image;
  // Packed menu records: a 5-byte header, then the main list, then every other
  // list; references are 16-bit little-endian offsets from the first byte.
  std::span<const std::uint8_t> menu_tree;
  // The credits text followed by its "$" terminator.
  std::span<const std::uint8_t> exit_text;
  std::span<const std::uint8_t, 14> viewer_layout;
  // The D00 module of the background song.
  std::span<const std::uint8_t> song_module;
};

// The data that ships with the reader.
const ProgramData& Shipped();

}  // namespace kvt8::data
