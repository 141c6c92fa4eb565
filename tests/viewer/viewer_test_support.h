// Fixtures shared by the viewer tests: article texts built in memory, files in a
// scratch directory, and a small viewer layout and frame picture.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/shipped_data.h"
#include "screen/text_screen.h"
#include "viewer/article_text.h"
#include "viewer/line_index.h"

namespace kvt8::viewer::testing {

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// An article text and its index, built from file bytes as loading builds them.
struct IndexedText {
  explicit IndexedText(const std::vector<std::uint8_t>& file_bytes) {
    text = file_bytes;
    text.resize(file_bytes.size() + kTextSuffixBytes);
    text.resize(TerminateText(text, file_bytes.size()));
    BuildLineIndex(text, index);
  }
  explicit IndexedText(std::string_view file_text) : IndexedText(Bytes(file_text)) {}

  ArticleLines Lines() const { return ArticleLines(text, index); }
  // Offset of line n's first byte in the text, or -1 when it is absent.
  long StartOf(std::uint16_t n) const {
    const auto line = Lines().LookupLine(n);
    return line ? static_cast<long>(line->data() - text.data()) : -1;
  }

  std::vector<std::uint8_t> text;
  std::array<std::uint16_t, kIndexWords> index{};
};

// An article of 4 header lines and `body_lines` body lines "line 0", "line 1", ...
inline std::string ArticleWithBody(int body_lines) {
  std::string text = "\r\n\r\nArticle :;Test Title\r\nWriter :;Some One\r\n";
  for (int i = 0; i < body_lines; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// A scratch directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvt8-viewer-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string Path(std::string_view name) const { return (path_ / name).string(); }

  std::string Write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Write(std::string_view name, std::string_view text) const {
    return Write(name, Bytes(text));
  }
  std::string MakeFifo(std::string_view name) const {
    const std::string path = Path(name);
    ::mkfifo(path.c_str(), 0600);
    return path;
  }
  std::string MakeDirectory(std::string_view name) const {
    const std::string path = Path(name);
    std::filesystem::create_directory(path);
    return path;
  }

 private:
  std::filesystem::path path_;
};

// The shipped layout's values: body 03h, title 04h, writer 05h, counters 02h,
// window rows 3 to 23 and columns 1 to 80, title at 1,14, writer at 1,48,
// counters at 1,69.
inline constexpr std::array<std::uint8_t, 14> kLayoutBytes = {0x03, 0x04, 0x05, 0x02, 3,  1, 23,
                                                              80,   1,    14,   1,    48, 1, 69};

// A frame picture with a different cell everywhere, so any cell drawn over it or
// left alone shows.
inline screen::ScreenImage PatternFrame() {
  screen::ScreenImage image{};
  for (std::size_t i = 0; i < image.size(); i += 2) {
    image[i] = static_cast<std::uint8_t>(0xB0 + (i / 2) % 3);
    image[i + 1] = static_cast<std::uint8_t>(0x08 + (i / 2) % 7);
  }
  return image;
}

// Program data holding just what the viewer uses.
struct ViewerData {
  explicit ViewerData(std::array<std::uint8_t, 14> layout_bytes = kLayoutBytes)
      : layout(layout_bytes), frame(PatternFrame()) {}
  ViewerData(const ViewerData&) = delete;
  ViewerData& operator=(const ViewerData&) = delete;

  std::array<std::uint8_t, 14> layout;
  screen::ScreenImage frame;
  data::ProgramData data{screen::ScreenImageView(frame),
                         screen::ScreenImageView(frame),
                         {},
                         {},
                         std::span<const std::uint8_t, 14>(layout),
                         {}};
};

// The characters of `count` cells of a screen row from `column` (from 0).
inline std::string RowText(const screen::TextScreen& screen, int row, int column = 0,
                           int count = screen::kColumns) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    text += static_cast<char>(screen.CharacterAt(row, c));
  }
  return text;
}

}  // namespace kvt8::viewer::testing
