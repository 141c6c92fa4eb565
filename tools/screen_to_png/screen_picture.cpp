#include "screen_to_png/screen_picture.h"

#include <algorithm>
#include <cstddef>

#include "frontends/vga/text_rasterizer.h"

namespace kvt8::tools {

RgbPicture RenderScreenPicture(const screen::TextScreen& screen, const PictureOptions& options) {
  vga::TextRasterizer rasterizer;
  rasterizer.Update(screen);
  const auto pixels = rasterizer.Pixels();

  const int left = options.crop.column * vga::kCellWidth;
  const int top = options.crop.row * vga::kCellHeight;
  const int source_width = options.crop.width * vga::kCellWidth;
  const int source_height = options.crop.height * vga::kCellHeight;
  // The 720x400 picture fills a 4:3 screen: 720x540, each row 1.35 times as tall
  // as a pixel is wide. Rows are repeated to the nearest source row.
  constexpr int kAspectNumerator = 540, kAspectDenominator = 400;
  const int row_numerator = options.aspect ? kAspectNumerator : 1;
  const int row_denominator = options.aspect ? kAspectDenominator : 1;

  RgbPicture picture;
  picture.width = source_width * options.scale;
  picture.height =
      (source_height * options.scale * row_numerator + row_denominator / 2) / row_denominator;
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  std::size_t out = 0;
  for (int y = 0; y < picture.height; ++y) {
    // The source row whose stretched band holds this row's middle.
    const long long middle = 2LL * y + 1;
    const int source_y = std::min(
        source_height - 1,
        static_cast<int>(middle * row_denominator / (2LL * options.scale * row_numerator)));
    const std::size_t line = static_cast<std::size_t>(top + source_y) * vga::kTextWidth;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t argb = pixels[line + static_cast<std::size_t>(left + x / options.scale)];
      picture.rgb[out++] = static_cast<std::uint8_t>(argb >> 16);
      picture.rgb[out++] = static_cast<std::uint8_t>(argb >> 8);
      picture.rgb[out++] = static_cast<std::uint8_t>(argb);
    }
  }
  return picture;
}

}  // namespace kvt8::tools
