#include "compiler_support/source_file.h"

#include <fstream>

namespace kvt8::tools {

std::optional<std::vector<SourceLine>> ReadSourceLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<SourceLine> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    // Tolerate a source saved with DOS line ends.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back({++number, text});
  }
  return lines;
}

}  // namespace kvt8::tools
