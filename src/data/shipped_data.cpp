/*
 * Gathers the arrays generated at build time into one ProgramData, pairing those declared without
 * a length with their separate sizes.
 */
#include "data/shipped_data.h"

#include "data/compiled_blobs.h"
#include "data/song_module.h"

namespace kvt8::data {

const ProgramData& Shipped() {
  // Built on the first call and then shared, so the returned reference outlives it.
  static const ProgramData shipped{
      screen::ScreenImageView(kMainScreenImage),
      screen::ScreenImageView(kViewerFrameImage),
      std::span<const std::uint8_t>(kMenuTree, kMenuTreeSize),
      std::span<const std::uint8_t>(kExitText, kExitTextSize),
      std::span<const std::uint8_t, 14>(kViewerLayout),
      std::span<const std::uint8_t>(kSongModule, kSongModuleSize),
  };
  return shipped;
}

}  // namespace kvt8::data
