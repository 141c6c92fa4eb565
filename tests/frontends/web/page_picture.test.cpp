// The picture on the page's canvas: where the scaled text area goes, in the bytes
// the canvas takes (R, G, B, A), sharp or at whole factors.
#include "frontends/web/model/page_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "frontends/vga/text_rasterizer.h"
#include "screen/text_screen.h"

namespace kvt8::web {
namespace {

// Every cell a blank in `attribute`, cell (0, 0) in `corner`.
std::vector<std::uint32_t> Picture(std::uint8_t attribute, std::uint8_t corner) {
  screen::TextScreen screen;
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2) {
    screen.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, attribute);
  }
  screen.WriteCell(0, 0x20, corner);
  vga::TextRasterizer rasterizer;
  rasterizer.Update(screen);
  return {rasterizer.Pixels().begin(), rasterizer.Pixels().end()};
}

std::array<std::uint8_t, 4> PixelAt(const PagePicture::Band& band, int x, int y) {
  const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(band.width) +
                   static_cast<std::size_t>(x)) *
                  4;
  return {band.rgba[at], band.rgba[at + 1], band.rgba[at + 2], band.rgba[at + 3]};
}

constexpr std::array<std::uint8_t, 4> kRed{0xAA, 0x00, 0x00, 0xFF}, kBlue{0x00, 0x00, 0xAA, 0xFF};

TEST(PagePicture, TheTextAreaInCanvasBytesInsideTheMargin) {
  struct Case {
    vga::Size canvas;
    vga::PixelShape shape;
    bool whole;
    vga::Rect text;  // where it lands on the canvas
  };
  const Case cases[] = {
      // 1920x1080's picture, 4:3: 1440 x 1080, margins of 15.65 and 20.77 pixels.
      {{1440, 1080}, vga::PixelShape::kFourThree, false, {16, 21, 1408, 1038}},
      // A phone's, 390 CSS px at 3 device pixels each.
      {{1170, 878}, vga::PixelShape::kFourThree, false, {13, 17, 1144, 844}},
      {{1104, 624}, vga::PixelShape::kSquare, false, {12, 12, 1080, 600}},
      // Whole factors: 2 x 3 pixels for each, centred in a canvas one pixel larger.
      {{1473, 1249}, vga::PixelShape::kFourThree, true, {16, 24, 1440, 1200}},
  };
  const std::vector<std::uint32_t> picture = Picture(0x10, 0x40);
  for (const Case& c : cases) {
    PagePicture page;
    page.Place(c.canvas, c.shape, c.whole);
    EXPECT_EQ(page.Placement().text, c.text) << c.canvas.width << "x" << c.canvas.height;
    const PagePicture::Band band = page.Update(picture, {0, 0});
    EXPECT_EQ(band.x, c.text.x);
    EXPECT_EQ(band.y, c.text.y);
    EXPECT_EQ(band.width, c.text.width);
    ASSERT_EQ(band.height, c.text.height);
    ASSERT_EQ(band.rgba.size(), static_cast<std::size_t>(band.width * band.height * 4));
    // Cell (0, 0) red, the rest blue, as the canvas reads its bytes.
    EXPECT_EQ(PixelAt(band, 0, 0), kRed);
    EXPECT_EQ(PixelAt(band, band.width / 2, band.height / 2), kBlue);
    EXPECT_EQ(PixelAt(band, band.width - 1, band.height - 1), kBlue);
    if (c.whole) {
      // Whole factors mix nothing: the cell is exactly 2 x 9 by 3 x 16 pixels of red.
      std::set<std::array<std::uint8_t, 4>> colours;
      for (int y = 0; y < band.height; y += 7) {
        for (int x = 0; x < band.width; x += 5) colours.insert(PixelAt(band, x, y));
      }
      EXPECT_EQ(colours, (std::set{kRed, kBlue}));
      EXPECT_EQ(PixelAt(band, 17, 47), kRed);
      EXPECT_EQ(PixelAt(band, 18, 47), kBlue);
      EXPECT_EQ(PixelAt(band, 17, 48), kBlue);
    }
  }
}

TEST(PagePicture, AChangedRowIsPutAloneWhereItIsOnTheCanvas) {
  PagePicture page;
  page.Place({1440, 1080}, vga::PixelShape::kFourThree, false);
  page.Update(Picture(0x10, 0x10), {0, 0});
  // Row 12 changes (its first cell red): only the canvas rows that show it come back.
  std::vector<std::uint32_t> picture = Picture(0x10, 0x10);
  const std::vector<std::uint32_t> red = Picture(0x40, 0x40);
  std::copy_n(red.begin() + 12 * 16 * vga::kTextWidth, 16 * vga::kTextWidth,
              picture.begin() + 12 * 16 * vga::kTextWidth);
  const PagePicture::Band band = page.Update(picture, {12, 1});
  // Text lines 192 to 207 are 498.2 to 539.7 of the 1038 rows: a blended row each side.
  EXPECT_EQ(band.x, 16);
  EXPECT_EQ(band.y, 21 + 498);
  EXPECT_EQ(band.height, 540 - 498);
  EXPECT_EQ(PixelAt(band, 700, 20), kRed);
  // A new size scales all of it again.
  page.Place({1170, 878}, vga::PixelShape::kFourThree, false);
  EXPECT_EQ(page.Update(picture, {12, 1}).height, 844);
}

}  // namespace
}  // namespace kvt8::web
