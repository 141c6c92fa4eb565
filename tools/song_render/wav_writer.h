// A 16-bit PCM WAV file, written in one go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt8::tools {

// False when the file cannot be written.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int channels,
              std::uint32_t rate_hz);

}  // namespace kvt8::tools
