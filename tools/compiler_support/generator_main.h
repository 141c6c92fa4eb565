// The command line every generator shares: <tool> <source> <output.cpp>. Reads
// the source, compiles it, writes the byte array, and reports faults on stderr
// as <source>:<message> so that the build stops at the faulty line.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "compiler_support/byte_array_source.h"
#include "compiler_support/source_file.h"

namespace kvt8::tools {

using CompileFunction = std::function<std::vector<std::uint8_t>(const std::vector<SourceLine>&)>;

int RunGenerator(int argc, char** argv, ByteArraySource target, const CompileFunction& compile);

}  // namespace kvt8::tools
