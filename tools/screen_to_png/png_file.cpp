/*
 * Hands tightly packed RGB pixels to libpng's simplified write API and turns its status into a
 * bool plus an error text.
 */
#include "screen_to_png/png_file.h"

#include <png.h>

#include <cstring>

namespace kvt8::tools {

bool WritePng(const std::string& path, const RgbPicture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // The stride equals the row length, since rows have no padding between them.
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(),
                                         picture.width * 3, nullptr);
  if (ok == 0) error = image.message;
  png_image_free(&image);
  return ok != 0;
}

}  // namespace kvt8::tools
