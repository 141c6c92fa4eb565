// screen_to_png: draws a 4,000-byte text screen as the window shows it and writes it
// as a PNG file. Used to look at the pictures and to make the program's icon.
//
//   screen_to_png (--image main|viewer | --input FILE) [--crop COL,ROW,WIDTH,HEIGHT]
//                 [--scale N] [--aspect] OUTPUT.png
//
// --image takes one of the pictures compiled into the reader (the logo screen or
// the viewer frame); --input a file of exactly 4,000 bytes in screen layout. --crop
// keeps a rectangle of cells, --scale enlarges every pixel N times (nearest
// neighbour), --aspect stretches the rows to the 4:3 shape of the screen.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/shipped_data.h"
#include "screen_to_png/png_file.h"
#include "screen_to_png/screen_picture.h"

namespace {

using kvt8::tools::CellRect;
using kvt8::tools::PictureOptions;

constexpr int kExitUsage = 64;  // EX_USAGE
constexpr int kExitFailure = 1;
constexpr int kMaxScale = 16;

struct CommandLine {
  std::string image;       // "main" or "viewer"
  std::string input_path;  // or a screen file
  std::string output_path;
  PictureOptions picture;
};

void PrintUsage(const char* program) {
  std::cerr << "usage: " << program
            << " (--image main|viewer | --input FILE) [--crop COL,ROW,WIDTH,HEIGHT] [--scale N]"
               " [--aspect] OUTPUT.png\n";
}

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<CellRect> ParseCrop(std::string_view text) {
  int fields[4];
  for (int i = 0; i < 4; ++i) {
    const auto comma = i < 3 ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return std::nullopt;
    const auto value = ParseInt(text.substr(0, comma));
    if (!value) return std::nullopt;
    fields[i] = *value;
    text.remove_prefix(i < 3 ? comma + 1 : comma);
  }
  const CellRect rect{fields[0], fields[1], fields[2], fields[3]};
  if (rect.column < 0 || rect.row < 0 || rect.width < 1 || rect.height < 1 ||
      rect.column + rect.width > kvt8::screen::kColumns ||
      rect.row + rect.height > kvt8::screen::kRows) {
    return std::nullopt;
  }
  return rect;
}

// The command line, or absent after a message on standard error.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--image" && has_value) {
      line.image = argv[++i];
      if (line.image != "main" && line.image != "viewer") {
        std::cerr << argv[0] << ": --image takes main or viewer, not " << line.image << "\n";
        return std::nullopt;
      }
    } else if (arg == "--input" && has_value) {
      line.input_path = argv[++i];
    } else if (arg == "--crop" && has_value) {
      const auto crop = ParseCrop(argv[++i]);
      if (!crop) {
        std::cerr << argv[0] << ": --crop takes COL,ROW,WIDTH,HEIGHT in cells inside 80x25\n";
        return std::nullopt;
      }
      line.picture.crop = *crop;
    } else if (arg == "--scale" && has_value) {
      const auto scale = ParseInt(argv[++i]);
      if (!scale || *scale < 1 || *scale > kMaxScale) {
        std::cerr << argv[0] << ": --scale takes a whole number from 1 to " << kMaxScale << "\n";
        return std::nullopt;
      }
      line.picture.scale = *scale;
    } else if (arg == "--aspect") {
      line.picture.aspect = true;
    } else if (!arg.starts_with("--") && line.output_path.empty()) {
      line.output_path = arg;
    } else {
      std::cerr << argv[0] << ": unexpected argument " << arg << "\n";
      return std::nullopt;
    }
  }
  if (line.output_path.empty() || line.image.empty() == line.input_path.empty()) {
    return std::nullopt;
  }
  return line;
}

// The screen to draw, or absent after a message on standard error.
std::optional<kvt8::screen::TextScreen> LoadScreen(const CommandLine& line) {
  kvt8::screen::TextScreen screen;
  if (!line.image.empty()) {
    const auto& data = kvt8::data::Shipped();
    const auto image = line.image == "main" ? data.main_screen_image : data.viewer_frame_image;
    std::copy(image.begin(), image.end(), screen.bytes.begin());
    return screen;
  }
  std::ifstream in(line.input_path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    std::cerr << line.input_path << ": cannot be read\n";
    return std::nullopt;
  }
  if (bytes.size() != kvt8::screen::kScreenBytes) {
    std::cerr << line.input_path << ": a screen is 4000 bytes, this file has " << bytes.size()
              << "\n";
    return std::nullopt;
  }
  std::copy(bytes.begin(), bytes.end(), screen.bytes.begin());
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  const auto line = ParseCommandLine(argc, argv);
  if (!line) {
    PrintUsage(argv[0]);
    return kExitUsage;
  }
  const auto screen = LoadScreen(*line);
  if (!screen) return kExitFailure;
  const auto picture = kvt8::tools::RenderScreenPicture(*screen, line->picture);
  std::string error;
  if (!kvt8::tools::WritePng(line->output_path, picture, error)) {
    std::cerr << line->output_path << ": " << error << "\n";
    return kExitFailure;
  }
  return 0;
}
