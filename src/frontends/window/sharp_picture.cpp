/*
 * Holds one texture of the text rect's exact size and one span of rows waiting to be scaled.
 * Changed widens the span; Draw scales it into the texture, clears it and copies the whole texture
 * out. A new size, or Lost, makes the next Draw start a texture with every row waiting.
 */
#include "frontends/window/sharp_picture.h"

#include <algorithm>
#include <cstddef>

#include "screen/text_screen.h"

namespace kvt8::window {

SharpPicture::~SharpPicture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

void SharpPicture::Changed(vga::RowSpan rows) {
  if (!changed_) {
    changed_ = rows;
    return;
  }
  // One span covers both, gap included: rows 2-3 and then row 10 give 2 to 11, nine rows.
  const int first = std::min(changed_->first_row, rows.first_row);
  const int end =
      std::max(changed_->first_row + changed_->row_count, rows.first_row + rows.row_count);
  changed_ = vga::RowSpan{first, end - first};
}

void SharpPicture::Lost() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

bool SharpPicture::Draw(std::span<const std::uint32_t> picture, const SDL_Rect& text) {
  const vga::Size size{text.w, text.h};
  // Nothing to show is no failure; the waiting rows stay noted.
  if (size.width <= 0 || size.height <= 0) return true;
  if (texture_ == nullptr || !(scaler_.OutputSize() == size)) {
    Lost();
    scaler_.Resize(size);
    scaler_.Invalidate();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 size.width, size.height);
    if (texture_ == nullptr) return false;
    // Every pixel is opaque: copied as it is, not blended.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    // A new texture's pixels are undefined until written.
    changed_ = vga::RowSpan{0, screen::kRows};
  }
  if (changed_) {
    // Scaled straight into the texture's memory.
    const vga::PixelRows rows = scaler_.BandFor(*changed_);
    changed_.reset();
    const SDL_Rect band{0, rows.first, size.width, rows.count};
    void* pixels = nullptr;
    int pitch = 0;
    if (rows.count > 0 && SDL_LockTexture(texture_, &band, &pixels, &pitch) == 0) {
      // SDL gives the pitch in bytes; the scaler is passed it in pixels.
      scaler_.ScaleInto(picture, rows, static_cast<std::uint32_t*>(pixels),
                        static_cast<std::size_t>(pitch) / sizeof(std::uint32_t));
      SDL_UnlockTexture(texture_);
    }
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &text);
  return true;
}

}  // namespace kvt8::window
