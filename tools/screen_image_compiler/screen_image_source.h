// A full-screen picture written as two layers of 25 rows, each row 80 cells
// between a leading and a trailing "|":
//
//   colours                 then one "KEY HEX [note]" line per key, e.g. "r 04 red"
//   characters              then the 25 rows in UTF-8 glyphs of the PC character set
//   attributes              then the 25 rows of colour keys, one key per cell
//
// Lines starting with # and blank lines are skipped outside the rows, so the
// layers can carry row numbers and notes. The result is the screen's layout:
// character, then attribute, cell by cell, row by row.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler_support/source_file.h"

namespace kvt8::tools {

// Throws SourceError at the first faulty line.
std::vector<std::uint8_t> CompileScreenImage(const std::vector<SourceLine>& lines);

}  // namespace kvt8::tools
