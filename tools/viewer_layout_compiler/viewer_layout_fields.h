// The viewer's layout record: 14 bytes, in a fixed field order. The source names
// every field once, in any order, as "FIELD VALUE"; attributes are written as two
// hex digits, rows and columns in decimal, counted from 1 (0,0 hides an item).
#pragma once

#include <cstdint>
#include <vector>

#include "compiler_support/source_file.h"

namespace kvt8::tools {

// Throws SourceError for an unknown, repeated or missing field.
std::vector<std::uint8_t> CompileViewerLayout(const std::vector<SourceLine>& lines);

}  // namespace kvt8::tools
