#include "vga_font_compiler/font_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace kvt8::tools {
namespace {

// The font the build uses gives all its cells; fonts of other sizes, or files that are
// no font, are refused with the reason, before any glyph is written.
TEST(FontCells, OnlyANineBySixteenFontGivesItsCells) {
  const FontCells vga = RenderFontCells(KVT8_VGA_FONT);
  EXPECT_EQ(vga.error, "");
  EXPECT_EQ(vga.rows.size(), 256u * 16u);

  struct Case {
    std::string path;
    std::string error;
  };
  const std::string pc_fonts = "/usr/share/fonts/pc/";
  const Case refused[] = {
      // The VGA's 8-dot font: the same glyphs without their ninth column.
      {pc_fonts + "Px_IBM_VGA8.ttf",
       "glyph 00h is not 9 pixels wide (its advance is 512/64 pixels)"},
      // The monochrome adapter's 9x14 font.
      {pc_fonts + "Px_IBM_MDA.ttf", "its lines at 16 pixels are not 16 whole pixels tall"},
      {KVT8_SOURCE_DIR "/magazine", "not a font FreeType can read"},
      {KVT8_SOURCE_DIR "/README.md", "not a font FreeType can read"},
  };
  for (const Case& c : refused) {
    const FontCells cells = RenderFontCells(c.path);
    EXPECT_EQ(cells.error, c.error) << c.path;
    EXPECT_TRUE(cells.rows.empty()) << c.path;
  }
}

}  // namespace
}  // namespace kvt8::tools
