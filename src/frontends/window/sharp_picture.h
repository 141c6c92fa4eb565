// The text area drawn into its rect of the window with even pixels: the picture scaled
// "sharp" to the rect's exact size (vga/sharp_scaler.h) straight into a texture of
// that size, which the renderer then copies pixel for pixel. Only the rows that changed
// are scaled again. The scaling is the library's rather than the renderer's
// filtering, so it is the same exact mix in every renderer (and on the web page).
//
// The program's thread only, like the renderer; the renderer outlives it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <span>

#include "frontends/vga/sharp_scaler.h"

namespace kvt8::window {

class SharpPicture {
 public:
  explicit SharpPicture(SDL_Renderer* renderer) : renderer_(renderer) {}
  SharpPicture(const SharpPicture&) = delete;
  SharpPicture& operator=(const SharpPicture&) = delete;
  ~SharpPicture();

  // These text rows of the picture changed since the last Draw.
  void Changed(vga::RowSpan rows);
  // The texture is gone (the renderer lost its device): made and filled anew.
  void Lost();
  // Draws `picture` (the rasterizer's 720x400 pixels) into `text`, a rect of the
  // current output. False when no texture of that size could be had.
  bool Draw(std::span<const std::uint32_t> picture, const SDL_Rect& text);

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;  // the scaler's output size
  vga::SharpScaler scaler_;
  std::optional<vga::RowSpan> changed_;
};

}  // namespace kvt8::window
