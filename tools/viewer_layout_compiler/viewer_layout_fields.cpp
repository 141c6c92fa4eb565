/*
 * Turns FIELD VALUE lines into a byte record through one table, in which a name's position is also
 * its byte's offset in the record. The first pass stores values in whatever order the lines come;
 * the second makes sure no field was left out.
 */
#include "viewer_layout_fields.h"

#include <array>
#include <string_view>

#include "compiler_support/tokens.h"

namespace kvt8::tools {
namespace {

struct Field {
  std::string_view name;
  bool is_attribute;
};

// In record order.
constexpr std::array<Field, 14> kFields = {{
    {"bodyAttr", true},
    {"titleAttr", true},
    {"writerAttr", true},
    {"counterAttr", true},
    {"windowTop", false},
    {"windowLeft", false},
    {"windowBottom", false},
    {"windowRight", false},
    {"titleRow", false},
    {"titleCol", false},
    {"writerRow", false},
    {"writerCol", false},
    {"counterRow", false},
    {"counterCol", false},
}};

}  // namespace

std::vector<std::uint8_t> CompileViewerLayout(const std::vector<SourceLine>& lines) {
  std::vector<std::uint8_t> record(kFields.size(), 0);
  // The line that gave each field, 0 while it is not given; this works only if source lines are
  // numbered from 1.
  std::array<int, kFields.size()> defined_at{};
  for (const SourceLine& line : lines) {
    if (IsBlankOrComment(line.text)) continue;
    const auto tokens = Tokenize(line.text, line.number);
    if (tokens.size() != 2) throw SourceError(line.number, "expected: FIELD VALUE");
    // For example, titleRow stops at 8 and fills record[8]; an unknown name runs on to 14.
    std::size_t index = 0;
    while (index < kFields.size() && kFields[index].name != tokens[0].text) ++index;
    if (index == kFields.size())
      throw SourceError(line.number, "unknown field '" + tokens[0].text + "'");
    if (defined_at[index] != 0) {
      throw SourceError(line.number, tokens[0].text + " was already given at line " +
                                         std::to_string(defined_at[index]));
    }
    defined_at[index] = line.number;
    record[index] = kFields[index].is_attribute ? ParseHexByte(tokens[1].text, line.number)
                                                : ParseDecimalByte(tokens[1].text, line.number);
  }
  // Without this pass a missing field would pass as a value of 0. The first one in record order is
  // reported, at the last source line.
  for (std::size_t index = 0; index < kFields.size(); ++index) {
    if (defined_at[index] == 0) {
      throw SourceError(lines.empty() ? 0 : lines.back().number,
                        "missing field " + std::string(kFields[index].name));
    }
  }
  return record;
}

}  // namespace kvt8::tools
