// Splitting a source line into words and "quoted texts", and reading numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt8::tools {

struct Token {
  std::string text;
  bool quoted = false;  // came from "..." (\" and \\ inside stand for " and \)
};

// Throws SourceError (at `line_number`) for an unterminated quote.
std::vector<Token> Tokenize(std::string_view line, int line_number);

// A decimal number from 0 to 255.
std::uint8_t ParseDecimalByte(const std::string& text, int line_number);
// Two hex digits, as attributes are written.
std::uint8_t ParseHexByte(const std::string& text, int line_number);

// Columns of leading blanks; a TAB is refused, since its width is ambiguous.
int IndentOf(std::string_view line, int line_number);

// True for lines the parsers skip: blank, or a comment starting with #.
bool IsBlankOrComment(std::string_view line);

}  // namespace kvt8::tools
