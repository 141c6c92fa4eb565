// Reads the indented menu source. One line per entry; an entry's list is the
// lines below it indented deeper. Lines:
//   main at ROW,COL colours NORMAL FRAME HIGHLIGHT       (first, once)
//   submenu "TEXT" at ROW,COL colours NORMAL FRAME HIGHLIGHT
//   article FILENAME "TEXT"
//   exit "TEXT"
//   label "TEXT"
// Attributes are two hex digits; blank lines and lines starting with # are skipped.
#pragma once

#include <vector>

#include "compiler_support/source_file.h"
#include "menu_source.h"

namespace kvt8::tools {

// Throws SourceError at the first faulty line.
MenuSource ParseMenuSource(const std::vector<SourceLine>& lines);

}  // namespace kvt8::tools
