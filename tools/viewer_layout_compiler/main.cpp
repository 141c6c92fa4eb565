// viewer_layout_compiler <layout source> <output.cpp>
#include "compiler_support/generator_main.h"
#include "viewer_layout_fields.h"

// Passes CompileViewerLayout to RunGenerator as the compiling step and returns its result as the
// exit status.
int main(int argc, char** argv) {
  using namespace kvt8::tools;
  return RunGenerator(argc, argv, {"data/compiled_blobs.h", "kViewerLayout", ""},
                      CompileViewerLayout);
}
