// Writing RGB pixels as a PNG file, through libpng.
#pragma once

#include <string>

#include "screen_to_png/screen_picture.h"

namespace kvt8::tools {

// Writes the picture; on failure returns false and says why in `error`.
bool WritePng(const std::string& path, const RgbPicture& picture, std::string& error);

}  // namespace kvt8::tools
