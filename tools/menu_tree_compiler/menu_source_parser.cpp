/*
 * Reads the menu source into a tree of entries, with indentation deciding which list an entry
 * joins. ParseMenuSource takes the main line first, then has ParseEntry read each further line and
 * appends the result to the innermost open list. A submenu opens a list of its own, kept on a
 * stack until a line stands no further right than its owner. The first fault throws, so no partial
 * tree is returned.
 */
#include "menu_source_parser.h"

#include <string>

#include "compiler_support/tokens.h"

namespace kvt8::tools {
namespace {

// "at ROW,COL colours NORMAL FRAME HIGHLIGHT", starting at tokens[first].
BoxPlacement ParsePlacement(const std::vector<Token>& tokens, std::size_t first, int line) {
  // The count is tested first, since the code after it indexes up to first + 5. Main starts at 1
  // and needs 7 tokens; a submenu starts at 2 and needs 8.
  if (tokens.size() != first + 6 || tokens[first].text != "at" ||
      tokens[first + 2].text != "colours") {
    throw SourceError(line, "expected: at ROW,COL colours NORMAL FRAME HIGHLIGHT");
  }
  const std::string& position = tokens[first + 1].text;
  const auto comma = position.find(',');
  if (comma == std::string::npos) throw SourceError(line, "position must be ROW,COL");
  BoxPlacement placement;
  placement.row = ParseDecimalByte(position.substr(0, comma), line);
  placement.col = ParseDecimalByte(position.substr(comma + 1), line);
  placement.normal_attr = ParseHexByte(tokens[first + 3].text, line);
  placement.frame_attr = ParseHexByte(tokens[first + 4].text, line);
  placement.highlight_attr = ParseHexByte(tokens[first + 5].text, line);
  return placement;
}

const Token& QuotedText(const std::vector<Token>& tokens, std::size_t at, int line) {
  if (at >= tokens.size() || !tokens[at].quoted)
    throw SourceError(line, "expected a \"label text\"");
  return tokens[at];
}

// Needs at least one token; the caller skips blank and comment lines before coming here.
MenuEntry ParseEntry(const std::vector<Token>& tokens, int line) {
  MenuEntry entry;
  entry.source_line = line;
  const std::string& keyword = tokens[0].text;
  if (keyword == "submenu") {
    entry.kind = EntryKind::kSubmenu;
    entry.text = QuotedText(tokens, 1, line).text;
    entry.opens = ParsePlacement(tokens, 2, line);
  } else if (keyword == "article") {
    if (tokens.size() != 3 || tokens[1].quoted) {
      throw SourceError(line, "expected: article FILENAME \"TEXT\"");
    }
    entry.kind = EntryKind::kArticle;
    entry.file_name = tokens[1].text;
    entry.text = QuotedText(tokens, 2, line).text;
  } else if (keyword == "exit" || keyword == "label") {
    if (tokens.size() != 2) throw SourceError(line, "expected: " + keyword + " \"TEXT\"");
    entry.kind = keyword == "exit" ? EntryKind::kExit : EntryKind::kLabel;
    entry.text = QuotedText(tokens, 1, line).text;
  } else {
    throw SourceError(line, "unknown entry '" + keyword + "'");
  }
  return entry;
}

// One open list while reading: where its entries are kept and how deep they stand.
struct OpenList {
  // For a submenu this points into an entry held by the list below it. Appending to that list may
  // move its entries, but by then the submenu's list has been popped.
  std::vector<MenuEntry>* items;
  int owner_indent;
  int item_indent;  // -1 until its first entry is read
};

}  // namespace

MenuSource ParseMenuSource(const std::vector<SourceLine>& lines) {
  MenuSource source;
  bool have_main = false;
  std::vector<OpenList> open;
  for (const SourceLine& line : lines) {
    if (IsBlankOrComment(line.text)) continue;
    const int indent = IndentOf(line.text, line.number);
    const auto tokens = Tokenize(line.text, line.number);
    if (!have_main) {
      if (tokens[0].text != "main" || indent != 0) {
        throw SourceError(line.number, "the source begins with: main at ROW,COL colours ...");
      }
      source.main = ParsePlacement(tokens, 1, line.number);
      open.push_back({&source.items, 0, -1});
      have_main = true;
      continue;
    }
    // The entry belongs to the innermost list whose owner stands left of it.
    while (open.size() > 1 && indent <= open.back().owner_indent) open.pop_back();
    OpenList& list = open.back();
    // The main list is never popped, so an entry at indent 0 ends up here.
    if (indent <= list.owner_indent)
      throw SourceError(line.number, "entries are indented under main");
    // The first entry fixes the list's indent. With entries at 4 under a submenu at 2, a line at 2
    // returns to the outer list and one at 3 is refused.
    if (list.item_indent == -1) list.item_indent = indent;
    if (indent != list.item_indent) {
      throw SourceError(line.number, "indent does not match the other entries of this list");
    }
    list.items->push_back(ParseEntry(tokens, line.number));
    MenuEntry& entry = list.items->back();
    // This may move the stack's storage, so the reference list must not be used afterwards.
    if (entry.kind == EntryKind::kSubmenu) open.push_back({&entry.items, indent, -1});
  }
  // Reached when the source holds just blanks and comments, so there is no line to blame and 0 is
  // given.
  if (!have_main) throw SourceError(0, "no main menu");
  return source;
}

}  // namespace kvt8::tools
