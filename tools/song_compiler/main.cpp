// song_compiler <score> <output.cpp>
#include <iostream>

#include "compiler_support/generator_main.h"
#include "song_compiler/d00_module_writer.h"
#include "song_compiler/song_score_parser.h"

int main(int argc, char** argv) {
  using namespace kvt8::tools;
  return RunGenerator(argc, argv, {"data/song_module.h", "kSongModule", ""},
                      [](const std::vector<SourceLine>& lines) {
                        try {
                          return WriteD00Module(ParseSongScore(lines));
                        } catch (const LayoutError& e) {
                          // A layout fault concerns the score as a whole, so it is passed on as
                          // the error type the parser also throws, with 0 because no single line
                          // is to blame.
                          throw SourceError(0, e.what());
                        }
                      });
}
