#include "vga_font_compiler/font_cells.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>

#include "compiler_support/code_page_437.h"

namespace kvt8::tools {
namespace {

constexpr int kPixelSize = 16;
constexpr long kSubpixels = 64;  // FreeType's 26.6 fixed point

std::string Hex(int code) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[code >> 4 & 15], kDigits[code & 15]} + "h";
}

// The VGA's line graphics codes: their ninth column repeats the eighth, so lines and
// blocks run on into the next cell; every other glyph has a blank ninth column.
constexpr bool ExtendsNinthColumn(int code) { return code >= 0xC0 && code <= 0xDF; }

// Owns a FreeType library and one face for the length of a rendering.
class Face {
 public:
  explicit Face(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~Face() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Draws one glyph into its 16 rows; "" or what is wrong with it.
std::string DrawGlyph(FT_Face face, int code, int ascender_px, std::uint16_t* rows) {
  const char32_t character = GlyphOf(static_cast<std::uint8_t>(code));
  const FT_UInt index = FT_Get_Char_Index(face, character);
  const std::string name = "glyph " + Hex(code);
  // Code 00h is blank on the VGA; a font may well have nothing for U+0000.
  if (index == 0 && character != U'\0') return name + " is missing from the font";
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
    return name + " cannot be rendered";
  }
  const FT_GlyphSlot slot = face->glyph;
  if (slot->advance.x != kCellColumns * kSubpixels) {
    return name + " is not 9 pixels wide (its advance is " + std::to_string(slot->advance.x) +
           "/64 pixels)";
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.rows == 0 || bitmap.width == 0) return "";
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return name + " is not a grey-level bitmap";
  const int left = slot->bitmap_left;
  const int top = ascender_px - slot->bitmap_top;
  if (left < 0 || top < 0 || left + static_cast<int>(bitmap.width) > kCellColumns ||
      top + static_cast<int>(bitmap.rows) > kCellRows) {
    return name + " reaches outside its 9x16 cell";
  }
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if (line[x] != 0 && line[x] != 255) {
        return name + " has grey pixels: the font is not drawn at its native size";
      }
      if (line[x] == 255) {
        rows[top + static_cast<int>(y)] |=
            static_cast<std::uint16_t>(0x8000u >> (left + static_cast<int>(x)));
      }
    }
  }
  return "";
}

// "" when the ninth column of every row follows the VGA's rule.
std::string NinthColumnFault(int code, const std::uint16_t* rows) {
  for (int y = 0; y < kCellRows; ++y) {
    const bool eighth = (rows[y] & 0x0100u) != 0;
    const bool ninth = (rows[y] & 0x0080u) != 0;
    if (ninth != (ExtendsNinthColumn(code) && eighth)) {
      return "glyph " + Hex(code) + "'s ninth column is not the VGA's (row " + std::to_string(y) +
             ")";
    }
  }
  return "";
}

}  // namespace

FontCells RenderFontCells(const std::string& font_path) {
  FontCells cells;
  const Face face(font_path);
  if (face.get() == nullptr) {
    cells.error = "not a font FreeType can read";
    return cells;
  }
  if (FT_Set_Pixel_Sizes(face.get(), 0, kPixelSize) != 0) {
    cells.error = "cannot be drawn at 16 pixels";
    return cells;
  }
  const FT_Size_Metrics& metrics = face.get()->size->metrics;
  if (metrics.ascender - metrics.descender != kCellRows * kSubpixels ||
      metrics.ascender % kSubpixels != 0) {
    cells.error = "its lines at 16 pixels are not 16 whole pixels tall";
    return cells;
  }
  const int ascender_px = static_cast<int>(metrics.ascender / kSubpixels);
  std::vector<std::uint16_t> rows(static_cast<std::size_t>(kCellCodes * kCellRows), 0);
  for (int code = 0; code < kCellCodes; ++code) {
    std::uint16_t* glyph = &rows[static_cast<std::size_t>(code * kCellRows)];
    std::string fault = DrawGlyph(face.get(), code, ascender_px, glyph);
    if (fault.empty()) fault = NinthColumnFault(code, glyph);
    if (!fault.empty()) {
      cells.error = fault;
      return cells;
    }
  }
  // The pictures are drawn with the full block and blank cells: a font that maps its
  // characters oddly shows there first.
  for (int y = 0; y < kCellRows; ++y) {
    if (rows[static_cast<std::size_t>(0xDB * kCellRows + y)] != 0xFF80u ||
        rows[static_cast<std::size_t>(0x20 * kCellRows + y)] != 0) {
      cells.error = "its full block (DBh) or space (20h) is not a full or an empty cell";
      return cells;
    }
  }
  cells.rows = std::move(rows);
  return cells;
}

}  // namespace kvt8::tools
