// The credits text as DOS prints it: every line begins with CR, lines are
// separated by LF (so the pair LF CR stands between two lines), and the "$"
// that ends the string comes straight after the last line's characters.
//
// The source holds a comment block of # lines, then a line "---", then the text
// exactly as shown, in UTF-8 glyphs of the PC character set. A trailing blank is
// refused: editors strip them, and the text's length matters.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler_support/source_file.h"

namespace kvt8::tools {

// Throws SourceError at the first faulty line.
std::vector<std::uint8_t> EncodeConsoleText(const std::vector<SourceLine>& lines);

}  // namespace kvt8::tools
