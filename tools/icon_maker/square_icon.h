// Turning a picture into a square icon: padded to a square in a solid colour,
// then resampled to the icon's size by averaging the area each icon pixel covers,
// so that thin lines fade instead of vanishing at small sizes.
#pragma once

#include <array>
#include <cstdint>

#include "screen_to_png/screen_picture.h"

namespace kvt8::tools {

using Rgb = std::array<std::uint8_t, 3>;

// The picture in the middle of a square `margin` pixels wider than its longer
// side on every side; the rest is `fill`.
RgbPicture PadToSquare(const RgbPicture& picture, int margin, Rgb fill);

// The picture resampled to size x size pixels (area average).
RgbPicture ResampleSquare(const RgbPicture& square, int size);

}  // namespace kvt8::tools
