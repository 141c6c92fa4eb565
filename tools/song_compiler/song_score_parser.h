// Reading the score: a small tracker-like text format (see src/data/song.score
// for the notation). Faults throw SourceError at their line.
#pragma once

#include <vector>

#include "compiler_support/source_file.h"
#include "song_compiler/song_score.h"

namespace kvt8::tools {

SongScore ParseSongScore(const std::vector<SourceLine>& lines);

// A note name such as C4, F#3 or Bb5 as the player numbers it: octave x 12 +
// semitone, C0 being 0. Throws SourceError when it is no note or out of range.
int ParseNoteName(const std::string& text, int line_number);

}  // namespace kvt8::tools
