// exit_text_compiler <credits text> <output.cpp>
#include "compiler_support/generator_main.h"
#include "console_text_encoder.h"

// EncodeConsoleText turns the source lines into the kExitText bytes; RunGenerator's result is the
// exit status.
int main(int argc, char** argv) {
  using namespace kvt8::tools;
  return RunGenerator(argc, argv, {"data/compiled_blobs.h", "kExitText", ""}, EncodeConsoleText);
}
