#include "frontends/web/web_canvas.h"

#include <emscripten.h>

#include <optional>

namespace kvt8::web {
namespace {

// --- The page's side (web_page.pre.js) ---

// Where the text area now is on the canvas, in its pixels.
EM_JS(void, PagePlaced, (int x, int y, int width, int height),
      { Module.kvt8Page.placed(x, y, width, height); });

// `drawing_since_ms`: when the program began to draw this frame (performance.now()).
EM_JS(void, PagePutBand,
      (const std::uint8_t* rgba, int x, int y, int width, int height, double drawing_since_ms),
      { Module.kvt8Page.putBand(rgba, x, y, width, height, drawing_since_ms); });

EM_JS(void, PageBorder, (int rgb), { Module.kvt8Page.border(rgb); });

}  // namespace

WebCanvas& WebCanvas::OfPage() {
  // Never destroyed: the page keeps showing it after main has returned.
  static WebCanvas* const canvas = new WebCanvas();
  return *canvas;
}

void WebCanvas::Draw(const screen::TextScreen& screen) {
  const double since_ms = emscripten_get_now();
  const std::optional<vga::RowSpan> rows = rasterizer_.Update(screen);
  if (!rows) return;
  Put(picture_.Update(rasterizer_.Pixels(), *rows), since_ms);
}

void WebCanvas::DrawBorder(std::uint8_t colour) {
  border_colour_ = colour & 0x0F;
  PageBorder(static_cast<int>(vga::ArgbOf(border_colour_) & 0xFFFFFF));
}

void WebCanvas::Resize(vga::Size canvas, vga::PixelShape shape, bool whole_factors,
                       double device_pixels_per_css_pixel) {
  const double since_ms = emscripten_get_now();
  picture_.Place(canvas, shape, whole_factors);
  if (device_pixels_per_css_pixel > 0) device_per_css_ = device_pixels_per_css_pixel;
  const vga::Rect& text = picture_.Placement().text;
  PagePlaced(text.x, text.y, text.width, text.height);
  DrawBorder(border_colour_);
  Put(picture_.Update(rasterizer_.Pixels(), {0, screen::kRows}), since_ms);
}

void WebCanvas::Put(const PagePicture::Band& band, double since_ms) {
  if (band.height == 0) return;
  PagePutBand(band.rgba.data(), band.x, band.y, band.width, band.height, since_ms);
}

}  // namespace kvt8::web

// --- The function the page's layout calls ---

extern "C" {

// The canvas has a new size (device pixels), shape (square non-zero for square
// pixels) or scaling (whole non-zero for whole factors only), or the page a new
// device pixel ratio.
EMSCRIPTEN_KEEPALIVE void kvt8_web_resized(int width, int height, int square, int whole,
                                           double device_pixels_per_css_pixel) {
  kvt8::web::WebCanvas::OfPage().Resize(
      {width, height},
      square != 0 ? kvt8::vga::PixelShape::kSquare : kvt8::vga::PixelShape::kFourThree, whole != 0,
      device_pixels_per_css_pixel);
}

}  // extern "C"
