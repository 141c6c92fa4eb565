// icon_maker: the program's icon, drawn from its own logo screen as the window
// shows it: a rectangle of cells of the compiled-in main screen, at the screen's
// 4:3 shape, padded to a square in the screen's black and resampled to SIZE.
//
//   icon_maker --crop COL,ROW,WIDTH,HEIGHT --size SIZE OUTPUT.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "data/shipped_data.h"
#include "icon_maker/square_icon.h"
#include "screen_to_png/png_file.h"

namespace {

constexpr int kExitUsage = 64;  // EX_USAGE

bool ReadCrop(const char* text, kvt8::tools::CellRect& crop) {
  char end = 0;
  return std::sscanf(text, "%d,%d,%d,%d%c", &crop.column, &crop.row, &crop.width, &crop.height,
                     &end) == 4 &&
         crop.column >= 0 && crop.row >= 0 && crop.width > 0 && crop.height > 0 &&
         crop.column + crop.width <= 80 && crop.row + crop.height <= 25;
}

}  // namespace

int main(int argc, char** argv) {
  kvt8::tools::PictureOptions options;
  options.aspect = true;
  int size = 0;
  std::string output;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--crop" && i + 1 < argc) {
      ok = ReadCrop(argv[++i], options.crop);
    } else if (arg == "--size" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
      ok = size >= 16 && size <= 1024;
    } else if (!arg.starts_with("--") && output.empty()) {
      output = arg;
    } else {
      ok = false;
    }
  }
  if (!ok || size == 0 || output.empty()) {
    std::cerr << "usage: " << argv[0] << " --crop COL,ROW,WIDTH,HEIGHT --size SIZE OUTPUT.png\n";
    return kExitUsage;
  }

  kvt8::screen::TextScreen screen;
  const auto image = kvt8::data::Shipped().main_screen_image;
  std::copy(image.begin(), image.end(), screen.bytes.begin());
  const auto picture = kvt8::tools::RenderScreenPicture(screen, options);
  // A margin of a twentieth of the square keeps the logo off the icon's edges.
  const int margin = std::max(picture.width, picture.height) / 20;
  const auto square = kvt8::tools::PadToSquare(picture, margin, {0, 0, 0});
  std::string error;
  if (!kvt8::tools::WritePng(output, kvt8::tools::ResampleSquare(square, size), error)) {
    std::cerr << output << ": " << error << "\n";
    return 1;
  }
  return 0;
}
