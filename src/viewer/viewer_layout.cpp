/*
 * Fills the layout by position, so the bytes must follow the order in which the struct declares
 * its fields.
 */
#include "viewer/viewer_layout.h"

namespace kvt8::viewer {

ViewerLayout ViewerLayout::FromBytes(std::span<const std::uint8_t, 14> bytes) {
  return ViewerLayout{bytes[0], bytes[1], bytes[2], bytes[3],  bytes[4],  bytes[5],  bytes[6],
                      bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13]};
}

}  // namespace kvt8::viewer
