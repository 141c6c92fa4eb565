/*
 * Compiles a picture's text into the interleaved bytes of a text screen. CompileScreenImage walks
 * the lines as a small state machine: a heading selects the section, and each following line is
 * read as a colour definition or as one row of a layer. Both layers fill the same image,
 * characters at even offsets and attributes at odd ones, each with its own row counter. Colour
 * keys must be defined before the attribute rows that use them.
 */
#include "screen_image_source.h"

#include <map>
#include <string>

#include "compiler_support/code_page_437.h"
#include "compiler_support/tokens.h"

namespace kvt8::tools {
namespace {

constexpr std::size_t kRows = 25;
constexpr std::size_t kColumns = 80;

enum class Section { kNone, kColours, kCharacters, kAttributes };

// The 80 cells between the row's two "|" marks, as code points.
std::u32string RowCells(const SourceLine& line) {
  const auto points = DecodeUtf8(line.text);
  if (!points) throw SourceError(line.number, "not valid UTF-8");
  // Counts code points, not bytes, so a multi-byte glyph is one cell. Testing the size first keeps
  // front() and back() off an empty string.
  if (points->size() != kColumns + 2 || points->front() != U'|' || points->back() != U'|') {
    throw SourceError(line.number, "a row is \"|\", 80 cells, \"|\" (found " +
                                       std::to_string(points->size()) + " code points)");
  }
  return points->substr(1, kColumns);
}

}  // namespace

std::vector<std::uint8_t> CompileScreenImage(const std::vector<SourceLine>& lines) {
  std::vector<std::uint8_t> image(kRows * kColumns * 2, 0);
  std::map<char32_t, std::uint8_t> colours;
  std::size_t character_rows = 0;
  std::size_t attribute_rows = 0;
  Section section = Section::kNone;

  for (const SourceLine& line : lines) {
    // Headings must match the whole line. Returning to a section continues its row count, so a
    // layer may be written in pieces.
    if (line.text == "colours") {
      section = Section::kColours;
    } else if (line.text == "characters") {
      section = Section::kCharacters;
    } else if (line.text == "attributes") {
      section = Section::kAttributes;
    } else if (IsBlankOrComment(line.text)) {
      continue;
    } else if (section == Section::kColours) {
      const auto tokens = Tokenize(line.text, line.number);
      const auto key = DecodeUtf8(tokens[0].text);
      if (tokens.size() < 2 || !key || key->size() != 1) {
        throw SourceError(line.number, "expected: KEY HEX [note], KEY one character");
      }
      // emplace leaves an existing key unchanged and reports false, which makes a repeated key an
      // error.
      if (!colours.emplace(key->front(), ParseHexByte(tokens[1].text, line.number)).second) {
        throw SourceError(line.number, "colour key defined twice");
      }
    } else if (section == Section::kCharacters) {
      // Checked before writing, as a 26th row would index past the image.
      if (character_rows == kRows) throw SourceError(line.number, "more than 25 rows");
      const auto cells = RowCells(line);
      for (std::size_t column = 0; column < kColumns; ++column) {
        const auto code = CodeOf(cells[column]);
        if (!code) {
          throw SourceError(line.number, "column " + std::to_string(column) +
                                             ": no such glyph in the PC character set");
        }
        // Row 1, column 2 is cell 82, so its character goes to byte 164 and its attribute to 165.
        image[(character_rows * kColumns + column) * 2] = *code;
      }
      ++character_rows;
    } else if (section == Section::kAttributes) {
      if (attribute_rows == kRows) throw SourceError(line.number, "more than 25 rows");
      const auto cells = RowCells(line);
      for (std::size_t column = 0; column < kColumns; ++column) {
        const auto colour = colours.find(cells[column]);
        if (colour == colours.end()) {
          throw SourceError(line.number,
                            "column " + std::to_string(column) + ": undefined colour key");
        }
        image[(attribute_rows * kColumns + column) * 2 + 1] = colour->second;
      }
      ++attribute_rows;
    } else {
      throw SourceError(line.number, "expected colours, characters or attributes");
    }
  }
  // Too many rows were refused above, so this catches missing ones, including an empty source,
  // which has no last line to name and reports 0.
  if (character_rows != kRows || attribute_rows != kRows) {
    throw SourceError(lines.empty() ? 0 : lines.back().number,
                      "both layers need 25 rows (characters " + std::to_string(character_rows) +
                          ", attributes " + std::to_string(attribute_rows) + ")");
  }
  return image;
}

}  // namespace kvt8::tools
