/*
 * Writes a 44-byte RIFF header and then the samples. Numbers go through PutLe a byte at a time, so
 * the file is little-endian whatever the host's byte order.
 */
#include "wav_writer.h"

#include <fstream>

namespace kvt8::tools {
namespace {

void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int channels,
              std::uint32_t rate_hz) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto block = static_cast<std::uint32_t>(channels * 2);
  out.write("RIFF", 4);
  // What follows this field: 4 bytes of WAVE, 24 of format chunk, 8 of data chunk header, then the
  // samples.
  PutLe(out, 36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, static_cast<std::uint32_t>(channels), 2);
  PutLe(out, rate_hz, 4);
  PutLe(out, rate_hz * block, 4);
  PutLe(out, block, 2);
  PutLe(out, 16, 2);
  out.write("data", 4);
  PutLe(out, data_bytes, 4);
  for (const std::int16_t s : samples) PutLe(out, static_cast<std::uint16_t>(s), 2);
  // Flushing brings out failures still hidden in the stream's buffer.
  return static_cast<bool>(out.flush());
}

}  // namespace kvt8::tools
