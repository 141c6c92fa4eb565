#include "frontends/vga/picture_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace kvt8::vga {
namespace {

TEST(PictureLayout, SizeAtAWholeScale) {
  struct Case {
    int scale;
    PixelShape shape;
    Size size;
  };
  const Case cases[] = {
      {1, PixelShape::kFourThree, {736, 552}}, {2, PixelShape::kFourThree, {1472, 1104}},
      {1, PixelShape::kSquare, {736, 416}},    {3, PixelShape::kSquare, {2208, 1248}},
      {0, PixelShape::kSquare, {736, 416}},  // below 1 counts as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureSizeAtScale(c.scale, c.shape), c.size) << "scale " << c.scale;
  }
}

TEST(PictureLayout, LargestScaleThatFits) {
  struct Case {
    Size room;
    PixelShape shape;
    int scale;
  };
  const Case cases[] = {
      {{1024, 768}, PixelShape::kFourThree, 1},  {{1728, 972}, PixelShape::kFourThree, 1},
      {{1728, 972}, PixelShape::kSquare, 2},     {{1472, 1104}, PixelShape::kFourThree, 2},
      {{1471, 1104}, PixelShape::kFourThree, 1}, {{640, 480}, PixelShape::kFourThree, 1},
      {{3840, 2100}, PixelShape::kFourThree, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LargestScaleIn(c.room, c.shape), c.scale) << c.room.width << "x" << c.room.height;
  }
}

TEST(PictureLayout, PlacesThePictureCentredWithItsMargin) {
  struct Case {
    Size output;
    PixelShape shape;
    Placement placement;
  };
  const Case cases[] = {
      // Whole scales of square pixels: every text-mode pixel the same size.
      {{736, 416}, PixelShape::kSquare, {{0, 0, 736, 416}, {8, 8, 720, 400}}},
      {{1472, 832}, PixelShape::kSquare, {{0, 0, 1472, 832}, {16, 16, 1440, 800}}},
      // 4:3: the text mode's 400 lines stretched to 530 or so.
      {{736, 552}, PixelShape::kFourThree, {{0, 0, 736, 552}, {8, 11, 720, 530}}},
      // Wider than the shape: black bars left and right; taller: above and below.
      {{1024, 552}, PixelShape::kFourThree, {{144, 0, 736, 552}, {152, 11, 720, 530}}},
      {{736, 800}, PixelShape::kFourThree, {{0, 124, 736, 552}, {8, 135, 720, 530}}},
      {{1920, 1080}, PixelShape::kSquare, {{4, 0, 1911, 1080}, {25, 21, 1869, 1038}}},
      {{0, 0}, PixelShape::kFourThree, {}},
      {{500, 0}, PixelShape::kSquare, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlacePicture(c.output, c.shape), c.placement)
        << c.output.width << "x" << c.output.height;
  }
}

TEST(PictureLayout, EveryOutputGetsAFittingPictureOfItsShape) {
  for (const PixelShape shape : {PixelShape::kFourThree, PixelShape::kSquare}) {
    const double aspect = shape == PixelShape::kFourThree ? 4.0 / 3.0 : 736.0 / 416.0;
    for (int width = 40; width <= 2600; width += 37) {
      for (int height = 30; height <= 1700; height += 29) {
        const Placement p = PlacePicture({width, height}, shape);
        const Rect& pic = p.picture;
        ASSERT_TRUE(pic.x >= 0 && pic.y >= 0 && pic.x + pic.width <= width &&
                    pic.y + pic.height <= height)
            << width << "x" << height;
        // As large as it can be: it touches two opposite edges, and is centred.
        EXPECT_TRUE(pic.width == width || pic.height == height) << width << "x" << height;
        EXPECT_LE(std::abs(2 * pic.x + pic.width - width), 1);
        EXPECT_LE(std::abs(2 * pic.y + pic.height - height), 1);
        EXPECT_NEAR(pic.width, pic.height * aspect, aspect + 0.5) << width << "x" << height;
        // The text area sits inside, with a margin on every side that scales with it.
        const Rect& text = p.text;
        const double side = pic.width * 8.0 / 736.0;
        const double top = pic.height * 8.0 / 416.0;
        EXPECT_NEAR(text.x - pic.x, side, 1.0);
        EXPECT_NEAR(pic.x + pic.width - text.x - text.width, side, 1.0);
        EXPECT_NEAR(text.y - pic.y, top, 1.0);
        EXPECT_NEAR(pic.y + pic.height - text.y - text.height, top, 1.0);
        EXPECT_NEAR(text.width, pic.width * 720.0 / 736.0, 1.0);
        EXPECT_NEAR(text.height, pic.height * 400.0 / 416.0, 1.0);
      }
    }
  }
}

// With whole factors only: every text-mode pixel the same block of output pixels, the
// picture centred. The 4:3 shape's pixels are as near 552/416 times as tall as wide as
// whole numbers get.
TEST(PictureLayout, WholeFactorsOnlyCentreTheLargestPictureThatFits) {
  struct Case {
    Size output;
    PixelShape shape;
    Factors factors;
    Placement placement;
  };
  const Case cases[] = {
      {{1920, 1080}, PixelShape::kSquare, {2, 2}, {{224, 124, 1472, 832}, {240, 140, 1440, 800}}},
      // At 1080 a 2x3 pixel (1248 tall) does not fit: 2x2, the rows' largest that
      // does, rather than 1x1 at 14 % of the screen.
      {{1920, 1080},
       PixelShape::kFourThree,
       {2, 2},
       {{224, 124, 1472, 832}, {240, 140, 1440, 800}}},
      {{1472, 1104}, PixelShape::kFourThree, {2, 2}, {{0, 136, 1472, 832}, {16, 152, 1440, 800}}},
      {{2560, 1440},
       PixelShape::kFourThree,
       {2, 3},
       {{544, 96, 1472, 1248}, {560, 120, 1440, 1200}}},
      {{3840, 2160},
       PixelShape::kFourThree,
       {4, 5},
       {{448, 40, 2944, 2080}, {480, 80, 2880, 2000}}},
      {{1001, 677}, PixelShape::kSquare, {1, 1}, {{132, 130, 736, 416}, {140, 138, 720, 400}}},
      // Smaller than scale 1 (the window never is): scale 1, cut at the edges.
      {{600, 400}, PixelShape::kSquare, {1, 1}, {{-68, -8, 736, 416}, {-60, 0, 720, 400}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeFactors(c.output, c.shape), c.factors)
        << c.output.width << "x" << c.output.height;
    EXPECT_EQ(PlaceWholePicture(c.output, c.shape), c.placement)
        << c.output.width << "x" << c.output.height;
  }
}

// A window sized for a whole scale shows that scale, not the next one down: the
// factors of each scale, and what an output of exactly that picture gets.
TEST(PictureLayout, AWindowAtAWholeScaleShowsThatScale) {
  struct Case {
    int scale;
    PixelShape shape;
    Factors factors;
  };
  const Case cases[] = {
      {1, PixelShape::kFourThree, {1, 1}}, {2, PixelShape::kFourThree, {2, 3}},
      {3, PixelShape::kFourThree, {3, 4}}, {4, PixelShape::kFourThree, {4, 5}},
      {5, PixelShape::kFourThree, {5, 7}}, {3, PixelShape::kSquare, {3, 3}},
      {0, PixelShape::kSquare, {1, 1}},  // below 1 counts as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeFactorsAtScale(c.scale, c.shape), c.factors) << "scale " << c.scale;
  }
  EXPECT_EQ(WholePictureSize({2, 3}), (Size{1472, 1248}));
  for (const PixelShape shape : {PixelShape::kFourThree, PixelShape::kSquare}) {
    for (int scale = 1; scale <= 16; ++scale) {
      const Factors factors = WholeFactorsAtScale(scale, shape);
      const Size window = WholePictureSize(factors);
      EXPECT_EQ(WholeFactors(window, shape), factors) << "scale " << scale;
      EXPECT_EQ(PlaceWholePicture(window, shape).picture,
                (Rect{0, 0, window.width, window.height}));
    }
  }
}

// Everywhere, the 4:3 picture at whole factors fits, takes the most rows that fit with
// the columns nearest to its shape, and keeps its pixels between square and half again
// as tall as wide.
TEST(PictureLayout, WholeFactorsOfTheFourByThreeShapeAreTheTallestThatFit) {
  for (int width = 736; width <= 4000; width += 41) {
    for (int height = 416; height <= 3000; height += 23) {
      const Factors f = WholeFactors({width, height}, PixelShape::kFourThree);
      ASSERT_LE(736 * f.x, width) << width << "x" << height;
      ASSERT_LE(416 * f.y, height) << width << "x" << height;
      EXPECT_GE(f.y, f.x) << width << "x" << height;
      EXPECT_LE(2 * f.y, 3 * f.x) << width << "x" << height;
      // One row more, with the columns nearest to the shape at that height, would not fit.
      const int taller_across = static_cast<int>(std::lround((f.y + 1) * 416.0 / 552.0));
      EXPECT_TRUE(416 * (f.y + 1) > height || 736 * taller_across > width)
          << width << "x" << height;
    }
  }
}

}  // namespace
}  // namespace kvt8::vga
