// The logo picture: which rows are blank, where the logo, its ornaments, the
// signature and the credit line stand, and which glyphs and colours they use.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "data/shipped_data.h"
#include "screen_image_cells.h"

namespace kvt8::data {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::RowText;

constexpr std::uint8_t kBlank = 0x20;
const std::set<std::uint8_t> kLogoGlyphs = {0x20, 0xB0, 0xB1, 0xB2, 0xDB,
                                            0xDC, 0xDD, 0xDE, 0xDF, 0xFE};
const std::set<std::uint8_t> kLogoAttrs = {0x04, 0x07, 0x08, 0x0F, 0x4C, 0x77, 0x78, 0x7F};

screen::ScreenImageView Image() { return Shipped().main_screen_image; }

bool IsBlankCell(int row, int column) {
  return CharAt(Image(), row, column) == kBlank && AttrAt(Image(), row, column) == 0x07;
}

// The cells that belong to neither the logo, the ornaments, the signature nor
// the credit line are plain blanks.
bool IsOutsideTheArt(int row, int column) {
  if (row >= 4 && row <= 20 && column >= 15 && column <= 63) return false;
  if (row >= 8 && row <= 17 && (column <= 14 || (column >= 64 && column <= 78))) return false;
  if (row == 19 && column >= 65 && column <= 78) return false;
  if (row == 23 && column >= 13 && column <= 66) return false;
  return true;
}

TEST(ShippedMainScreenImage, EverythingAroundTheArtIsBlank) {
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      if (IsOutsideTheArt(row, column)) {
        EXPECT_TRUE(IsBlankCell(row, column)) << "row " << row << ", column " << column;
      }
    }
  }
}

TEST(ShippedMainScreenImage, LogoAndOrnamentsKeepToBlocksAndTheirColours) {
  int drawn = 0;
  for (int row = 4; row <= 20; ++row) {
    for (int column = 0; column <= 78; ++column) {
      const bool logo = column >= 15 && column <= 63;
      const bool ornament = row >= 8 && row <= 17;
      if (!logo && !ornament) continue;
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      EXPECT_TRUE(kLogoGlyphs.contains(CharAt(Image(), row, column)));
      EXPECT_TRUE(kLogoAttrs.contains(AttrAt(Image(), row, column)));
      if (logo && !IsBlankCell(row, column)) ++drawn;
    }
  }
  EXPECT_GT(drawn, 49 * 17 / 3) << "the logo fills a good part of its area";
}

TEST(ShippedMainScreenImage, LogoShowsRedAccents) {
  int red = 0;
  for (int row = 4; row <= 20; ++row) {
    for (int column = 15; column <= 63; ++column) {
      const auto attr = AttrAt(Image(), row, column);
      if ((attr == 0x04 || attr == 0x4C) && CharAt(Image(), row, column) != kBlank) ++red;
    }
  }
  EXPECT_GT(red, 40);
}

// The right ornament is the left one seen in a mirror: same colours, half
// blocks turned round.
TEST(ShippedMainScreenImage, OrnamentsMirrorEachOther) {
  int drawn = 0;
  for (int row = 8; row <= 17; ++row) {
    for (int column = 0; column <= 14; ++column) {
      const int mirrored = 78 - column;
      std::uint8_t expected = CharAt(Image(), row, column);
      if (expected == 0xDD)
        expected = 0xDE;
      else if (expected == 0xDE)
        expected = 0xDD;
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      EXPECT_EQ(CharAt(Image(), row, mirrored), expected);
      EXPECT_EQ(AttrAt(Image(), row, mirrored), AttrAt(Image(), row, column));
      if (!IsBlankCell(row, column)) ++drawn;
    }
  }
  EXPECT_GT(drawn, 20);
}

TEST(ShippedMainScreenImage, SignatureIsDarkGreyAtTheRightOfRow19) {
  const std::string signature = RowText(Image(), 19, 65, 78);
  EXPECT_NE(signature.front(), ' ');
  EXPECT_NE(signature.back(), ' ');
  int letters = 0;
  for (int column = 65; column <= 78; ++column) {
    EXPECT_EQ(AttrAt(Image(), 19, column), 0x08) << "column " << column;
    if (std::isalpha(CharAt(Image(), 19, column))) ++letters;
  }
  EXPECT_GE(letters, 3);
}

TEST(ShippedMainScreenImage, CreditLineIsBracketedAndNamesGroupMagazineAndIssue) {
  const std::string credit = RowText(Image(), 23, 13, 66);
  EXPECT_EQ(credit.front(), '[');
  EXPECT_EQ(credit.back(), ']');
  EXPECT_NE(credit.find("Quorvel"), std::string::npos);
  EXPECT_NE(credit.find("KVT"), std::string::npos);
  EXPECT_NE(credit.find('8'), std::string::npos);
  std::set<std::uint8_t> attrs;
  for (int column = 13; column <= 66; ++column) attrs.insert(AttrAt(Image(), 23, column));
  EXPECT_EQ(attrs, (std::set<std::uint8_t>{0x07, 0x08, 0x0F}));
}

// The main menu box (26 x 9 in the top-left corner) covers part of the picture;
// the logo must still show in the rows and columns left free.
TEST(ShippedMainScreenImage, LogoStillShowsBesideTheMainMenuBox) {
  int visible = 0;
  for (int row = 4; row <= 8; ++row) {
    for (int column = 26; column <= 63; ++column) visible += IsBlankCell(row, column) ? 0 : 1;
  }
  for (int row = 9; row <= 20; ++row) {
    for (int column = 15; column <= 25; ++column) visible += IsBlankCell(row, column) ? 0 : 1;
  }
  EXPECT_GT(visible, 60);
}

}  // namespace
}  // namespace kvt8::data
