// The page's canvas as the PC's display: the text screen rasterized as the VGA shows
// it (the shared rasterizer's 9x16 cells), scaled to the canvas's device pixels
// (model/page_picture.h) and put on the canvas band by band, inside the margin in
// the border colour. The page's layout (web_layout.pre.js) sizes the canvas and calls
// kvt8_web_resized, below, on every new size; everything is drawn again then.
//
// One per page, and it lives as long as the page, not as the host: when the layout
// changes after the reader has ended, the last picture (the credits) is drawn again
// at the new size. Runs on the page's one thread.
#pragma once

#include <cstdint>

#include "frontends/vga/picture_layout.h"
#include "frontends/vga/text_rasterizer.h"
#include "frontends/web/model/page_picture.h"
#include "screen/text_screen.h"

namespace kvt8::web {

class WebCanvas {
 public:
  static WebCanvas& OfPage();

  // Puts what changed on `screen` since the last call on the canvas.
  void Draw(const screen::TextScreen& screen);
  // Paints the margin in VGA colour `colour` (0 to 15) at once.
  void DrawBorder(std::uint8_t colour);

  // The canvas is now `canvas` device pixels, `device_pixels_per_css_pixel` of them to
  // a CSS pixel: places the picture and draws all of it again.
  void Resize(vga::Size canvas, vga::PixelShape shape, bool whole_factors,
              double device_pixels_per_css_pixel);
  const vga::Placement& Placement() const { return picture_.Placement(); }
  double DevicePixelsPerCssPixel() const { return device_per_css_; }

 private:
  WebCanvas() = default;
  void Put(const PagePicture::Band& band, double since_ms);

  vga::TextRasterizer rasterizer_;
  PagePicture picture_;
  std::uint8_t border_colour_ = 0;
  double device_per_css_ = 1;
};

}  // namespace kvt8::web
