// screen_image_compiler <picture source> <output.cpp> <symbol>
// One tool serves both pictures, so the array's name comes from the command line.
#include <iostream>

#include "compiler_support/generator_main.h"
#include "screen_image_source.h"

int main(int argc, char** argv) {
  using namespace kvt8::tools;
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " <source> <output.cpp> <symbol>\n";
    return 2;
  }
  return RunGenerator(3, argv, {"data/compiled_blobs.h", argv[3], ""}, CompileScreenImage);
}
