#include "frontends/vga/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace kvt8::vga {
namespace {

// How much of the output each source pixel covers (its pure pixels and its share of
// the blended ones), and the most blended output pixels at any one edge.
struct Coverage {
  std::vector<double> widths;
  int widest_blend = 0;
};
Coverage CoverageOf(const std::vector<Tap>& taps, int source) {
  Coverage c;
  c.widths.assign(static_cast<std::size_t>(source), 0.0);
  std::vector<int> blends(static_cast<std::size_t>(source), 0);
  for (const Tap& tap : taps) {
    const double second = tap.weight / 256.0;
    c.widths[static_cast<std::size_t>(tap.first)] += 1.0 - second;
    if (tap.weight != 0) {
      c.widths[static_cast<std::size_t>(tap.second)] += second;
      c.widest_blend = std::max(c.widest_blend, ++blends[static_cast<std::size_t>(tap.first)]);
    }
  }
  return c;
}

// Sizes of the text area in the window: fullscreen 1920x1080 in both shapes (the 4:3
// text area is 1408x1038), odd window sizes, a whole factor, and scale 1.
TEST(SharpTaps, EverySourcePixelIsAsWideUpToAOnePixelBlendAtEachEdge) {
  struct Case {
    int source, output;
  };
  const Case cases[] = {{720, 1408}, {400, 1038}, {720, 1869}, {400, 1038}, {720, 883},
                        {400, 651},  {720, 1001}, {400, 677},  {720, 721},  {400, 799}};
  for (const Case& c : cases) {
    const std::vector<Tap> taps = SharpTaps(c.source, c.output);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.output));
    const double scale = static_cast<double>(c.output) / c.source;
    const Coverage coverage = CoverageOf(taps, c.source);
    EXPECT_LE(coverage.widest_blend, 1) << c.source << " to " << c.output;
    for (int s = 0; s < c.source; ++s) {
      EXPECT_NEAR(coverage.widths[static_cast<std::size_t>(s)], scale, 0.5)
          << c.source << " to " << c.output << ", source pixel " << s;
    }
    // In order, each output pixel from one source pixel or two neighbours.
    for (std::size_t x = 0; x < taps.size(); ++x) {
      EXPECT_TRUE(taps[x].second == taps[x].first || taps[x].second == taps[x].first + 1);
      if (x > 0) {
        EXPECT_GE(taps[x].first, taps[x - 1].first);
      }
    }
  }
}

TEST(SharpTaps, WholeFactorsAreNearestNeighbour) {
  for (int factor : {1, 2, 3}) {
    const std::vector<Tap> taps = SharpTaps(400, 400 * factor);
    for (int x = 0; x < 400 * factor; ++x) {
      EXPECT_EQ(taps[static_cast<std::size_t>(x)], (Tap{x / factor, x / factor, 0}))
          << "factor " << factor << " x " << x;
    }
  }
}

std::vector<std::uint32_t> RandomPicture(std::mt19937& random) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kTextWidth) * kTextHeight);
  for (std::uint32_t& p : picture) p = ArgbOf(static_cast<std::uint8_t>(random() % 16));
  return picture;
}

// Scaling the rows that changed ends in the same picture as scaling all of it, and
// leaves the other output rows alone.
TEST(SharpScaler, ChangedRowsAloneAreScaledAgain) {
  std::mt19937 random(8);
  std::vector<std::uint32_t> picture = RandomPicture(random);
  SharpScaler incremental;
  incremental.Resize({1408, 1038});
  const PixelRows all = incremental.Update(picture, {0, 25});
  EXPECT_EQ(all.first, 0);
  EXPECT_EQ(all.count, 1038);
  const std::vector<std::uint32_t> changed = RandomPicture(random);
  // Text rows 5 to 7 change.
  std::copy(changed.begin() + 5 * 16 * kTextWidth, changed.begin() + 8 * 16 * kTextWidth,
            picture.begin() + 5 * 16 * kTextWidth);
  const std::vector<std::uint32_t> before(incremental.Pixels().begin(), incremental.Pixels().end());
  const PixelRows band = incremental.Update(picture, {5, 3});
  // Source lines 80 to 127 are output rows 207.6 to 332.2; a blended row either side.
  EXPECT_EQ(band.first, 207);
  EXPECT_EQ(band.count, 333 - 207);
  for (int y = 0; y < 1038; ++y) {
    if (y >= band.first && y < band.first + band.count) continue;
    for (int x = 0; x < 1408; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * 1408 + static_cast<std::size_t>(x);
      ASSERT_EQ(incremental.Pixels()[i], before[i]) << x << "," << y;
    }
  }
  SharpScaler fresh;
  fresh.Resize({1408, 1038});
  fresh.Update(picture, {0, 25});
  EXPECT_TRUE(std::equal(fresh.Pixels().begin(), fresh.Pixels().end(), incremental.Pixels().begin(),
                         incremental.Pixels().end()));
}

// Chosen pixels of a picture of one white pixel on blue, at 1920x1080's 4:3 text area
// (1408x1038): pure white inside it, pure blue clear of it, mixes of the two only on
// its edges.
TEST(SharpScaler, AWhitePixelOnBlueAt1920x1080) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kTextWidth) * kTextHeight, ArgbOf(1));
  picture[static_cast<std::size_t>(200) * kTextWidth + 360] = ArgbOf(15);
  SharpScaler scaler;
  scaler.Resize({1408, 1038});
  scaler.Update(picture, {0, 25});
  const auto at = [&](int x, int y) {
    return scaler.Pixels()[static_cast<std::size_t>(y) * 1408 + static_cast<std::size_t>(x)];
  };
  // Source x 360 spans output 704.0 to 705.96, source y 200 spans 519.0 to 521.6.
  int white = 0, mixed = 0;
  for (int y = 515; y < 526; ++y) {
    for (int x = 700; x < 710; ++x) {
      const std::uint32_t p = at(x, y);
      const bool inside = x >= 704 && x <= 705 && y >= 519 && y <= 521;
      const bool beside = x >= 703 && x <= 706 && y >= 518 && y <= 522;
      if (p == ArgbOf(15))
        ++white;
      else if (p != ArgbOf(1))
        ++mixed;
      EXPECT_TRUE(inside || beside || p == ArgbOf(1)) << x << "," << y;
      // Nothing but blue, white and mixes of the two: red and green alike, blue at
      // least blue's.
      EXPECT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF) << x << "," << y;
      EXPECT_GE(p & 0xFF, 0xAAu) << x << "," << y;
    }
  }
  EXPECT_GE(white, 2);
  EXPECT_LE(white + mixed, 4 * 5);
}

}  // namespace
}  // namespace kvt8::vga
