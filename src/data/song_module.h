// The background song as a D00 version 4 module, compiled at build time from
// song.score by tools/song_compiler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt8::data {

extern const std::uint8_t kSongModule[];
extern const std::size_t kSongModuleSize;

}  // namespace kvt8::data
