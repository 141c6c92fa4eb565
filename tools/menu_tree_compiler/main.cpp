// menu_tree_compiler <menu source> <output.cpp>
#include "compiler_support/generator_main.h"
#include "menu_source_parser.h"
#include "menu_tree_packer.h"

int main(int argc, char** argv) {
  using namespace kvt8::tools;
  // Two stages: ParseMenuSource builds the tree or throws SourceError, then PackMenuTree turns
  // that tree into the array's bytes.
  return RunGenerator(
      argc, argv, {"data/compiled_blobs.h", "kMenuTree", ""},
      [](const std::vector<SourceLine>& lines) { return PackMenuTree(ParseMenuSource(lines)); });
}
