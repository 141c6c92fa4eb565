// A text screen drawn as the window shows it, cut to a rectangle of cells and
// enlarged, as 8-bit RGB pixels ready for an image file.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/text_screen.h"

namespace kvt8::tools {

// A rectangle of cells; it lies inside the 80x25 screen.
struct CellRect {
  int column = 0, row = 0, width = 80, height = 25;
};

struct PictureOptions {
  CellRect crop;
  int scale = 1;        // each pixel becomes scale x scale pixels
  bool aspect = false;  // stretch rows so that the full screen would be 4:3
};

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
};

RgbPicture RenderScreenPicture(const screen::TextScreen& screen, const PictureOptions& options);

}  // namespace kvt8::tools
