#include "compiler_support/byte_array_source.h"

#include <cstdio>
#include <fstream>

namespace kvt8::tools {

bool WriteByteArraySource(const std::string& path, const ByteArraySource& source,
                          const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "// Generated at build time from " << source.description << ". Do not edit.\n"
      << "#include \"" << source.header << "\"\n\n"
      << "namespace kvt8::data {\n\n"
      << "const std::uint8_t " << source.symbol << "[" << bytes.size() << "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X,", static_cast<unsigned>(bytes[i]));
    out << (i % 16 == 0 ? "\n    " : " ") << hex;
  }
  out << "\n};\n"
      << "const std::size_t " << source.symbol << "Size = " << bytes.size() << ";\n\n"
      << "}  // namespace kvt8::data\n";
  return static_cast<bool>(out.flush());
}

}  // namespace kvt8::tools
