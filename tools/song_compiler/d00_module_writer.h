// Laying a parsed score out as a D00 version 4 module of a fixed shape: the
// header's tables sit at fixed offsets and the module has a fixed size, with the
// order lists and sequences packed into the room around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "song_compiler/song_score.h"

namespace kvt8::tools {

struct D00Layout {
  std::uint16_t subsong_table = 0x0769;
  std::uint16_t sequence_table = 0x078B;
  std::uint16_t instrument_table = 0x14A5;
  std::uint16_t info_block = 0x1605;
  std::uint16_t spfx_table = 0x078B;
  std::size_t module_size = 5646;
};

// Thrown when the score does not fit the layout.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> WriteD00Module(const SongScore& score, const D00Layout& layout = {});

}  // namespace kvt8::tools
