/*
 * Recognises the article viewer by comparing one screen row with the same row of the frame
 * picture, then cuts the header's fields out of that row. FromData turns the layout's places,
 * counted from 1, into rows and columns from 0, with -1 for what is absent; Read and Field rely on
 * that mark.
 */
#include "frontends/web/model/viewer_header.h"

#include "viewer/viewer_layout.h"

namespace kvt8::web {
namespace {

constexpr std::uint8_t kBlank = 0x20;

std::string Trimmed(std::string text) {
  while (!text.empty() && static_cast<std::uint8_t>(text.back()) == kBlank) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && static_cast<std::uint8_t>(text[first]) == kBlank) ++first;
  return text.substr(first);
}

}  // namespace

ViewerHeader ViewerHeader::FromData(const data::ProgramData& data) {
  const viewer::ViewerLayout layout = viewer::ViewerLayout::FromBytes(data.viewer_layout);
  ViewerHeader header;
  header.window_top_ = layout.window_top - 1;
  // Without a title row, row_ stays -1 and Read finds no header on any screen.
  header.window_bottom_ = layout.window_bottom - 1;
  // The fields the layout places on the title's row; one left out is read as empty.
  if (layout.title_row == 0) return header;
  header.row_ = layout.title_row - 1;
  for (int column = 0; column < screen::kColumns; ++column) {
    header.frame_row_[column] =
        data.viewer_frame_image[static_cast<std::size_t>(screen::OffsetOf(header.row_, column))];
  }
  header.title_column_ = layout.title_col - 1;
  // A field on another row keeps -1, since Field reads only the title's row.
  if (layout.writer_row == layout.title_row) header.writer_column_ = layout.writer_col - 1;
  if (layout.counter_row == layout.title_row) header.counter_column_ = layout.counter_col - 1;
  return header;
}

std::string ViewerHeader::Field(const screen::TextScreen& screen, int column) const {
  std::string text;
  if (column < 0) return text;
  // The room is measured on the frame, not the screen, so blanks within a title do not end it.
  for (int c = column; c < screen::kColumns && frame_row_[c] == kBlank; ++c) {
    text += static_cast<char>(screen.CharacterAt(row_, c));
  }
  return Trimmed(std::move(text));
}

std::optional<HeaderFields> ViewerHeader::Read(const screen::TextScreen& screen) const {
  if (row_ < 0) return std::nullopt;
  int framed = 0;
  for (int column = 0; column < screen::kColumns; ++column) {
    // Blank frame cells are where the fields' text goes, so they are not compared.
    if (frame_row_[column] == kBlank) continue;
    if (screen.CharacterAt(row_, column) != frame_row_[column]) return std::nullopt;
    ++framed;
  }
  // A frame row of blanks alone would match any screen, so it counts as no header.
  if (framed == 0) return std::nullopt;
  HeaderFields fields{Field(screen, title_column_),
                      Field(screen, writer_column_),
                      Field(screen, counter_column_),
                      {}};
  // The total stands in the room after the frame's character that ends the current
  // counter's (its ":").
  if (counter_column_ >= 0) {
    // With the counter at column 60 and the ":" at 64, the total is read from 65. If the frame has
    // no character there, the start lies past the row's end and the total is empty.
    int column = counter_column_;
    while (column < screen::kColumns && frame_row_[column] == kBlank) ++column;
    fields.lines = Field(screen, column + 1);
  }
  return fields;
}

}  // namespace kvt8::web
