// A stand-in for the page's main while its host is being written: draws the main
// screen picture's colours on the canvas once, so the build, the static folder and the
// browser harness can be brought up. Replaced by main.cpp.
#include <emscripten.h>

#include <cstdint>

#include "data/shipped_data.h"
#include "screen/vga_palette.h"

EM_JS(void, FillCell, (int column, int row, int red, int green, int blue), {
  const context = Module.canvas.getContext('2d');
  context.fillStyle = 'rgb(' + red + ',' + green + ',' + blue + ')';
  context.fillRect(column * 9, row * 16, 9, 16);
});

EM_JS(void, FrameDrawn, (), {
  window.kvt8.framesDrawn = (window.kvt8.framesDrawn || 0) + 1;
  if (window.kvt8.framesDrawn === 1) performance.mark('kvt8-first-frame');
});

EM_JS(void, SizeCanvas, (), {
  Module.canvas.width = 720;
  Module.canvas.height = 400;
});

int main() {
  SizeCanvas();
  const auto& image = kvt8::data::Shipped().main_screen_image;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const std::uint8_t attribute = image[static_cast<std::size_t>((row * 80 + column) * 2 + 1)];
      const auto& rgb = kvt8::screen::kVgaPalette[attribute >> 4 & 7];
      FillCell(column, row, rgb.red, rgb.green, rgb.blue);
    }
  }
  FrameDrawn();
  return 0;
}
