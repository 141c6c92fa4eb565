/*
 * Builds tiny pictures pixel by pixel, runs them through the icon maker's padding and resampling,
 * and compares the results pixel for pixel. One helper packs pixels into the RGB byte array and
 * the other reads them back. The sizes are small enough to work out each expected colour by hand.
 */
#include "icon_maker/square_icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvt8::tools {
namespace {

RgbPicture Picture(int width, int height, std::vector<Rgb> pixels) {
  RgbPicture picture;
  picture.width = width;
  picture.height = height;
  // Pixels go in row by row, three bytes each; nothing checks that there are width * height of
  // them, so the caller must pass exactly that many.
  for (const Rgb& p : pixels) picture.rgb.insert(picture.rgb.end(), p.begin(), p.end());
  return picture;
}

Rgb PixelAt(const RgbPicture& picture, int x, int y) {
  // In a picture 4 wide, pixel (1, 1) starts at byte (1 * 4 + 1) * 3 = 15.
  const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
  return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

// The longer side, 2, plus a margin of 1 at both ends gives 4. The height leaves 3 spare rows: 1
// goes above and 2 below, so the picture lands on row 1.
TEST(SquareIcon, PaddingCentresThePictureInTheFill) {
  const RgbPicture square = PadToSquare(Picture(2, 1, {kRed, kGreen}), 1, kBlue);
  ASSERT_EQ(square.width, 4);
  ASSERT_EQ(square.height, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Rgb expected = y == 1 && x == 1 ? kRed : y == 1 && x == 2 ? kGreen : kBlue;
      EXPECT_EQ(PixelAt(square, x, y), expected) << x << "," << y;
    }
  }
}

TEST(SquareIcon, ResamplingAveragesTheAreaEachPixelCovers) {
  // Quadrants stay pure when halved.
  const RgbPicture quadrants =
      Picture(4, 4,
              {kRed, kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen,  //
               kBlue, kBlue, kBlack, kBlack, kBlue, kBlue, kBlack, kBlack});
  const RgbPicture halved = ResampleSquare(quadrants, 2);
  EXPECT_EQ(PixelAt(halved, 0, 0), kRed);
  EXPECT_EQ(PixelAt(halved, 1, 0), kGreen);
  EXPECT_EQ(PixelAt(halved, 0, 1), kBlue);
  EXPECT_EQ(PixelAt(halved, 1, 1), kBlack);

  // 3 to 2: the white middle pixel is a quarter inside each icon pixel, whose
  // area is 1.5 x 1.5 source pixels: 255 * 0.25 / 2.25 = 28.3.
  std::vector<Rgb> dot(9, kBlack);
  dot[4] = {255, 255, 255};
  const RgbPicture small = ResampleSquare(Picture(3, 3, dot), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelAt(small, x, y), (Rgb{28, 28, 28})) << x << "," << y;
  }

  // An uneven ratio in both directions keeps a solid colour solid.
  const Rgb grey{90, 120, 150};
  // 3 and 5 shrink the picture; 11 enlarges it, so an icon pixel covers only 7/11 of a source
  // pixel.
  for (int size : {3, 5, 11}) {
    const RgbPicture solid = ResampleSquare(Picture(7, 7, std::vector<Rgb>(49, grey)), size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) ASSERT_EQ(PixelAt(solid, x, y), grey) << size;
    }
  }
}

}  // namespace
}  // namespace kvt8::tools
