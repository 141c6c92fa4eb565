/*
 * Runs one generator from command line to written file, returning 0 on success, 1 when reading,
 * compiling or writing fails, and 2 for a wrong argument count.
 */
#include "compiler_support/generator_main.h"

#include <iostream>
#include <string>

namespace kvt8::tools {

int RunGenerator(int argc, char** argv, ByteArraySource target, const CompileFunction& compile) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <source> <output.cpp>\n";
    return 2;
  }
  const std::string source_path = argv[1];
  const std::string output_path = argv[2];
  const auto lines = ReadSourceLines(source_path);
  if (!lines) {
    std::cerr << source_path << ": cannot be read\n";
    return 1;
  }
  // Compiling finishes before the output is opened and truncated, so a faulty source leaves an
  // earlier output file as it was.
  std::vector<std::uint8_t> bytes;
  try {
    bytes = compile(*lines);
  } catch (const SourceError& error) {
    std::cerr << source_path << ":" << error.what() << "\n";
    return 1;
  }
  const auto slash = source_path.find_last_of('/');
  target.description = source_path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!WriteByteArraySource(output_path, target, bytes)) {
    std::cerr << output_path << ": cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace kvt8::tools
