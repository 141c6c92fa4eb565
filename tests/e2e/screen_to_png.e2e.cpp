// screen_to_png from the outside: the PNG it writes holds the window's pixels of the
// chosen cells, enlarged as asked, and a bad command line gets the usage exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frontends/vga/text_rasterizer.h"

namespace kvt8 {
namespace {

namespace fs = std::filesystem;

// Runs the tool with `arguments`, its output streams at /dev/null; its exit code.
int RunTool(std::vector<std::string> arguments) {
  // The path goes in front as argv[0], which execv below takes both as the file to run and as the
  // program's own name.
  arguments.insert(arguments.begin(), SCREEN_TO_PNG_EXECUTABLE);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // execv wants a null-terminated array of writable char pointers. These point into the strings
    // of `arguments`, so that vector must not change from here on.
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. 127 matches none of the codes the tests expect, and _exit
    // leaves the test runner's exit handlers and its buffered output, copied by the fork, alone.
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A tool killed by a signal gives -1, which no test expects, so a crash cannot pass for a
  // refusal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Three bytes per pixel, rows from the top without padding. Width and height stay 0 unless the
// whole picture was decoded.
struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Failure is reported through the size: both early returns leave it 0 x 0, which the callers' size
// checks catch.
Png ReadPng(const fs::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Png png;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return png;
  // Set between the two calls: the first fills in the file's own format, and both PNG_IMAGE_SIZE
  // and the decoding go by the one chosen here.
  image.format = PNG_FORMAT_RGB;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) == 0) return png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  return png;
}

class ScreenToPng : public ::testing::Test {
 protected:
  ScreenToPng() {
    // mkdtemp overwrites the X's in place, hence a named, writable string. Each test gets a folder
    // of its own.
    std::string pattern = (fs::temp_directory_path() / "kvt8-png-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~ScreenToPng() override {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the test run.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

// The pixel (x, y) of the 720x400 picture, as RGB.
std::uint32_t RgbAt(const vga::TextRasterizer& r, int x, int y) {
  // The mask drops the top byte, so the value compares directly with the 24-bit one built from a
  // PNG.
  return r.Pixels()[static_cast<std::size_t>(y * vga::kTextWidth + x)] & 0xFFFFFFu;
}

std::uint32_t RgbAt(const Png& png, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * png.width + x) * 3;
  return std::uint32_t{png.rgb[i]} << 16 | std::uint32_t{png.rgb[i + 1]} << 8 | png.rgb[i + 2];
}

// The crop is column, row, width and height in cells of 9 x 16 pixels. With scale 3, PNG pixel
// (31, 50) must equal window pixel (135 + 10, 64 + 16) = (145, 80).
TEST_F(ScreenToPng, CropAndScaleKeepTheWindowsPixels) {
  screen::TextScreen logo;
  const auto image = data::Shipped().main_screen_image;
  std::copy(image.begin(), image.end(), logo.bytes.begin());
  vga::TextRasterizer rasterizer;
  rasterizer.Update(logo);

  const fs::path out = folder_ / "logo.png";
  ASSERT_EQ(RunTool({"--image", "main", "--crop", "15,4,49,17", "--scale", "3", out.string()}), 0);
  const Png png = ReadPng(out);
  ASSERT_EQ(png.width, 49 * 9 * 3);
  ASSERT_EQ(png.height, 17 * 16 * 3);
  // Counted and checked once, so a wrong picture gives one failure rather than up to a million.
  int mismatches = 0;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      mismatches += RgbAt(png, x, y) != RgbAt(rasterizer, 15 * 9 + x / 3, 4 * 16 + y / 3);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(ScreenToPng, AFileOfScreenBytesIsDrawnLikeTheCompiledInPicture) {
  const auto image = data::Shipped().viewer_frame_image;
  const fs::path raw = folder_ / "viewer.bin";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // tool opens it.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  ASSERT_EQ(RunTool({"--input", raw.string(), (folder_ / "a.png").string()}), 0);
  ASSERT_EQ(RunTool({"--image", "viewer", (folder_ / "b.png").string()}), 0);
  const Png a = ReadPng(folder_ / "a.png");
  const Png b = ReadPng(folder_ / "b.png");
  EXPECT_EQ(a.width, 720);
  EXPECT_EQ(a.height, 400);
  EXPECT_TRUE(a.rgb == b.rgb);
  // A white corner of the frame and a black blank of the text window.
  EXPECT_EQ(RgbAt(a, 4, 15), 0xFFFFFFu);
  // Pixel (360, 200) lies in column 40, row 12.
  EXPECT_EQ(RgbAt(a, 360, 200), 0x000000u);
}

TEST_F(ScreenToPng, AspectStretchesRowsToFourByThree) {
  screen::TextScreen logo;
  const auto image = data::Shipped().main_screen_image;
  std::copy(image.begin(), image.end(), logo.bytes.begin());
  vga::TextRasterizer rasterizer;
  rasterizer.Update(logo);

  const fs::path out = folder_ / "wide.png";
  ASSERT_EQ(RunTool({"--image", "main", "--aspect", out.string()}), 0);
  const Png png = ReadPng(out);
  ASSERT_EQ(png.width, 720);
  ASSERT_EQ(png.height, 540);
  // Each row is the source row under its middle, 400 rows spread over 540.
  int mismatches = 0;
  for (int y = 0; y < png.height; ++y) {
    // Rows 0, 1, 2 and 3 come from source rows 0, 1, 1 and 2; the last, 539, gives 399.6 and so
    // stays on row 399.
    const int source_y = static_cast<int>((y + 0.5) * 400.0 / 540.0);
    for (int x = 0; x < png.width; ++x) {
      mismatches += RgbAt(png, x, y) != RgbAt(rasterizer, x, source_y);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// 64 stands for a command line that is wrong in itself, 1 for a well-formed one whose file cannot
// be read or written.
TEST_F(ScreenToPng, BadCommandLinesAndInputsAreRefused) {
  const std::string out = (folder_ / "x.png").string();
  const fs::path short_file = folder_ / "short.bin";
  // One byte short of the 80 x 25 cells of two bytes each.
  std::ofstream(short_file, std::ios::binary) << std::string(3999, ' ');
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  const Case cases[] = {
      {{out}, 64},                                                     // no picture named
      {{"--image", "main"}, 64},                                       // no output
      {{"--image", "logo", out}, 64},                                  // no such picture
      {{"--image", "main", "--input", short_file.string(), out}, 64},  // two pictures
      {{"--image", "main", "--crop", "70,0,11,1", out}, 64},           // past the right edge
      {{"--image", "main", "--crop", "0,0,80", out}, 64},              // three numbers
      {{"--image", "main", "--scale", "0", out}, 64},
      {{"--image", "main", "--scale", "2x", out}, 64},
      {{"--image", "main", "--square", out}, 64},
      {{"--input", short_file.string(), out}, 1},  // not 4,000 bytes
      {{"--input", (folder_ / "none.bin").string(), out}, 1},
      {{"--image", "main", (folder_ / "no" / "such" / "x.png").string()}, 1},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.arguments) line += a + " ";
    EXPECT_EQ(RunTool(c.arguments), c.exit_code) << line;
  }
  // Checked once for all the cases that name this path: not one of them may leave a file behind.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace kvt8
