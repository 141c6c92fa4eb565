// Reading a data source line by line, and reporting a fault at its line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvt8::tools {

struct SourceLine {
  int number = 0;    // from 1
  std::string text;  // without its line end
};

// Every line of the file, or absent when it cannot be read.
std::optional<std::vector<SourceLine>> ReadSourceLines(const std::string& path);

// A fault in a source, thrown by the parsers and reported by the tools' main().
class SourceError : public std::runtime_error {
 public:
  SourceError(int line_number, const std::string& message)
      : std::runtime_error("line " + std::to_string(line_number) + ": " + message) {}
};

}  // namespace kvt8::tools
