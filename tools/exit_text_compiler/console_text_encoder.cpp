/*
 * Turns the source lines into one byte string, validating as it goes. EncodeConsoleText finds the
 * "---" line, checks what precedes it, then sends each later line through EncodeLine and adds the
 * CR, LF and "$" framing itself. That framing stays outside EncodeLine because EncodeLine refuses
 * those same codes inside a line.
 */
#include "console_text_encoder.h"

#include <algorithm>

#include "compiler_support/code_page_437.h"

namespace kvt8::tools {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kTerminator = '$';

std::vector<std::uint8_t> EncodeLine(const SourceLine& line) {
  EncodedText encoded = EncodeCp437(line.text);
  if (!encoded.error.empty()) throw SourceError(line.number, encoded.error);
  const auto& codes = encoded.codes;
  // An empty line passes every check and contributes nothing after its CR.
  if (!codes.empty() && codes.back() == ' ') {
    throw SourceError(line.number, "trailing blank");
  }
  if (std::find(codes.begin(), codes.end(), kTerminator) != codes.end()) {
    throw SourceError(line.number, "\"$\" would end the text early");
  }
  if (std::any_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c < ' '; })) {
    throw SourceError(line.number, "control characters would move the console's cursor");
  }
  return codes;
}

}  // namespace

std::vector<std::uint8_t> EncodeConsoleText(const std::vector<SourceLine>& lines) {
  // The first exact match wins, so a later "---" is ordinary text.
  const auto separator = std::find_if(lines.begin(), lines.end(),
                                      [](const SourceLine& line) { return line.text == "---"; });
  if (separator == lines.end()) throw SourceError(1, "no \"---\" line before the text");
  for (auto line = lines.begin(); line != separator; ++line) {
    if (!line->text.empty() && line->text.front() != '#') {
      throw SourceError(line->number, "only # comments come before \"---\"");
    }
  }
  if (separator + 1 == lines.end()) throw SourceError(separator->number, "no text after \"---\"");

  std::vector<std::uint8_t> bytes;
  // Lines "AB" and "C" become 0D 41 42 0A 0D 43 24: no LF before the first line or after the last.
  for (auto line = separator + 1; line != lines.end(); ++line) {
    if (line != separator + 1) bytes.push_back(kLineFeed);
    bytes.push_back(kCarriageReturn);
    const auto codes = EncodeLine(*line);
    bytes.insert(bytes.end(), codes.begin(), codes.end());
  }
  bytes.push_back(kTerminator);
  return bytes;
}

}  // namespace kvt8::tools
