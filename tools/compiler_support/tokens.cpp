/*
 * Breaks a line of a data source into tokens and turns single tokens into byte values. Faults are
 * thrown as SourceError with the line number the caller passed in; RunGenerator prints those
 * thrown while compiling. Only blanks separate tokens, so a TAB outside quotes becomes part of
 * one.
 */
#include "compiler_support/tokens.h"

#include "compiler_support/source_file.h"

namespace kvt8::tools {

std::vector<Token> Tokenize(std::string_view line, int line_number) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash makes the next character literal, so an escaped quote does not close the
        // text, and \n gives a plain n.
        if (c == '\\' && i < line.size()) {
          token.text.push_back(line[i++]);
        } else {
          token.text.push_back(c);
        }
      }
      if (!closed) throw SourceError(line_number, "unterminated \"");
    } else {
      while (i < line.size() && line[i] != ' ') token.text.push_back(line[i++]);
    }
    // An empty pair of quotes still yields a token, with quoted set to tell it apart.
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::uint8_t ParseDecimalByte(const std::string& text, int line_number) {
  // The limit of three digits keeps stoi far from overflow. 007 is accepted as 7, while 256 passes
  // here and fails the range check below.
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw SourceError(line_number, "'" + text + "' is not a number from 0 to 255");
  }
  const int value = std::stoi(text);
  if (value > 255) throw SourceError(line_number, "'" + text + "' is more than 255");
  return static_cast<std::uint8_t>(value);
}

std::uint8_t ParseHexByte(const std::string& text, int line_number) {
  if (text.size() != 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw SourceError(line_number, "'" + text + "' is not two hex digits");
  }
  return static_cast<std::uint8_t>(std::stoi(text, nullptr, 16));
}

int IndentOf(std::string_view line, int line_number) {
  int indent = 0;
  for (const char c : line) {
    // A TAB is refused only among the leading blanks, since the loop stops at the first other
    // character.
    if (c == '\t') throw SourceError(line_number, "indent with blanks, not TAB");
    if (c != ' ') break;
    ++indent;
  }
  return indent;
}

bool IsBlankOrComment(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace kvt8::tools
