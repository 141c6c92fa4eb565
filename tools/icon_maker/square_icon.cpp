/*
 * Builds the icon's pixels in two steps: centre a picture on a filled square, then shrink or
 * enlarge that square by area averaging. Both steps address pixels through At, with rows stored
 * top to bottom and three bytes per pixel.
 */
#include "icon_maker/square_icon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kvt8::tools {
namespace {

// The cast comes before the multiplication so that large pictures are not computed in int.
std::size_t At(const RgbPicture& picture, int x, int y) {
  return (static_cast<std::size_t>(y) * picture.width + x) * 3;
}

}  // namespace

RgbPicture PadToSquare(const RgbPicture& picture, int margin, Rgb fill) {
  RgbPicture square;
  square.width = square.height = std::max(picture.width, picture.height) + 2 * margin;
  square.rgb.resize(static_cast<std::size_t>(square.width) * square.height * 3);
  for (std::size_t i = 0; i < square.rgb.size(); i += 3) {
    std::copy(fill.begin(), fill.end(), square.rgb.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A 640x400 picture with margin 32 gives side 704, left 32 and top 152. An odd difference leaves
  // the extra pixel at the right or bottom.
  const int left = (square.width - picture.width) / 2;
  const int top = (square.height - picture.height) / 2;
  for (int y = 0; y < picture.height; ++y) {
    const auto row = picture.rgb.begin() + static_cast<std::ptrdiff_t>(At(picture, 0, y));
    std::copy(row, row + picture.width * 3,
              square.rgb.begin() + static_cast<std::ptrdiff_t>(At(square, left, top + y)));
  }
  return square;
}

RgbPicture ResampleSquare(const RgbPicture& square, int size) {
  RgbPicture icon;
  icon.width = icon.height = size;
  icon.rgb.resize(static_cast<std::size_t>(size) * size * 3);
  // One step serves both axes, so the input must be square, and size must be above zero.
  const double step = static_cast<double>(square.width) / size;  // source pixels per icon pixel
  // How much of source pixel `s` lies inside [from, to).
  const auto overlap = [](int s, double from, double to) {
    return std::max(0.0, std::min<double>(s + 1, to) - std::max<double>(s, from));
  };
  for (int y = 0; y < size; ++y) {
    const double y0 = y * step, y1 = (y + 1) * step;
    for (int x = 0; x < size; ++x) {
      const double x0 = x * step, x1 = (x + 1) * step;
      std::array<double, 3> sum{};
      double weight = 0;
      // The clamp matters when rounding puts y1 slightly past the last row.
      const int y_end = std::min(square.height, static_cast<int>(std::ceil(y1)));
      const int x_end = std::min(square.width, static_cast<int>(std::ceil(x1)));
      for (int sy = static_cast<int>(y0); sy < y_end; ++sy) {
        for (int sx = static_cast<int>(x0); sx < x_end; ++sx) {
          // With a step of 2.75, icon column 1 covers 2.75 to 5.5 and weighs source columns 2 to 5
          // by 0.25, 1, 1 and 0.5.
          const double w = overlap(sx, x0, x1) * overlap(sy, y0, y1);
          for (int c = 0; c < 3; ++c) sum[c] += w * square.rgb[At(square, sx, sy) + c];
          weight += w;
        }
      }
      for (int c = 0; c < 3; ++c) {
        icon.rgb[At(icon, x, y) + c] = static_cast<std::uint8_t>(std::lround(sum[c] / weight));
      }
    }
  }
  return icon;
}

}  // namespace kvt8::tools
