// The byte arrays that the generators in tools/ write at build time, one per data
// source in this folder. Each comes with its size in bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt8::data {

extern const std::uint8_t kMenuTree[];
extern const std::size_t kMenuTreeSize;

extern const std::uint8_t kExitText[];
extern const std::size_t kExitTextSize;

extern const std::uint8_t kMainScreenImage[4000];
extern const std::size_t kMainScreenImageSize;

extern const std::uint8_t kViewerFrameImage[4000];
extern const std::size_t kViewerFrameImageSize;

extern const std::uint8_t kViewerLayout[14];
extern const std::size_t kViewerLayoutSize;

}  // namespace kvt8::data
