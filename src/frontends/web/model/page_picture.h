// The picture on the page's canvas, in the canvas's own device pixels: the text area
// scaled "sharp" by the VGA library's scaler (a whole factor up, then linear down,
// so every text pixel is as wide as the next up to one blended pixel at its edges),
// or by whole factors only, and placed inside the margin in the border colour as the
// window places it. The canvas has the picture's shape; the page sizes it.
//
// The scaled pixels come out as the canvas's ImageData wants them, bytes R, G, B, A:
// the rasterizer's ARGB words are turned round once per changed source row, before
// scaling, which mixes each channel alike whatever its place in the word.
//
// Pure pixels, one thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frontends/vga/picture_layout.h"
#include "frontends/vga/sharp_scaler.h"
#include "frontends/vga/text_rasterizer.h"

namespace kvt8::web {

class PagePicture {
 public:
  // The text area's rows of canvas pixels to put at (x, y): `width` x `height`
  // pixels of R, G, B, A bytes; height 0 when nothing changed.
  struct Band {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;
  };

  PagePicture();

  // A canvas of `canvas` device pixels; `whole_factors` places the picture at whole
  // multiples only (centred), else it fills the canvas as far as its shape allows.
  // The next Update scales every row.
  void Place(vga::Size canvas, vga::PixelShape shape, bool whole_factors);
  const vga::Placement& Placement() const { return placement_; }
  vga::Size Canvas() const { return canvas_; }

  // Scales the text rows `rows` of `picture` (the rasterizer's 720x400 ARGB), or
  // all of them after a Place.
  Band Update(std::span<const std::uint32_t> picture, vga::RowSpan rows);

 private:
  vga::Size canvas_{vga::kPictureWidth, vga::kPictureHeight};
  vga::Placement placement_;
  vga::SharpScaler scaler_;
  std::vector<std::uint32_t> source_;  // the rasterizer's picture, R in the low byte
  bool all_stale_ = true;
};

}  // namespace kvt8::web
