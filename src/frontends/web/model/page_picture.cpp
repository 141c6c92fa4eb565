/*
 * Keeps a copy of the text picture in the canvas's byte order and scales it into the rows the page
 * has to repaint. Place fixes the geometry and marks everything stale; Update then converts the
 * changed text rows, has the scaler redo them and hands back the band of output rows this touched.
 */
#include "frontends/web/model/page_picture.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace kvt8::web {
namespace {

static_assert(std::endian::native == std::endian::little, "the canvas bytes are read in place");

// 0xAARRGGBB to 0xAABBGGRR, which little-endian memory holds as R, G, B, A.
std::uint32_t RedInLowByte(std::uint32_t argb) {
  // Alpha and green stay, red and blue change places: FF112233h becomes FF332211h.
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

}  // namespace

// Placing at once gives the scaler a size, so an Update before the page's first Place has
// somewhere to draw.
PagePicture::PagePicture()
    : source_(static_cast<std::size_t>(vga::kTextWidth) * vga::kTextHeight, vga::ArgbOf(0)) {
  Place(canvas_, vga::PixelShape::kFourThree, false);
}

void PagePicture::Place(vga::Size canvas, vga::PixelShape shape, bool whole_factors) {
  // A side of zero or less becomes 1, so the layout is never asked to fit an empty canvas.
  canvas_ = {std::max(canvas.width, 1), std::max(canvas.height, 1)};
  placement_ =
      whole_factors ? vga::PlaceWholePicture(canvas_, shape) : vga::PlacePicture(canvas_, shape);
  // On a tiny canvas the text area may come out without a pixel, so the scaler's size is held to
  // at least 1 x 1 as well.
  scaler_.Resize({std::max(placement_.text.width, 1), std::max(placement_.text.height, 1)});
  scaler_.Invalidate();
  all_stale_ = true;
}

PagePicture::Band PagePicture::Update(std::span<const std::uint32_t> picture, vga::RowSpan rows) {
  // After a Place the caller's rows are overridden, as no row has been scaled to the new size yet.
  if (all_stale_) rows = {0, screen::kRows};
  all_stale_ = false;
  // Text rows to pixel offsets: with 16-line cells and 720 pixels a line, row 2 starts at 2 * 16 *
  // 720 = 23040.
  const auto first = static_cast<std::size_t>(rows.first_row) * vga::kCellHeight * vga::kTextWidth;
  const auto count = static_cast<std::size_t>(rows.row_count) * vga::kCellHeight * vga::kTextWidth;
  std::transform(picture.begin() + static_cast<std::ptrdiff_t>(first),
                 picture.begin() + static_cast<std::ptrdiff_t>(first + count),
                 source_.begin() + static_cast<std::ptrdiff_t>(first), RedInLowByte);
  const vga::PixelRows band = scaler_.Update(source_, rows);
  const vga::Size size = scaler_.OutputSize();
  // The band is a view of the scaler's pixels, not a copy, so it must be used before the next
  // Place or Update.
  const auto pixels = scaler_.Pixels().subspan(
      static_cast<std::size_t>(band.first) * static_cast<std::size_t>(size.width),
      static_cast<std::size_t>(band.count) * static_cast<std::size_t>(size.width));
  // The canvas reads the words as the bytes they are in memory.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                            pixels.size() * sizeof(std::uint32_t));
  // The band's first row counts from the top of the text area, so the area's own y is added to get
  // canvas rows.
  return {placement_.text.x, placement_.text.y + band.first, size.width, band.count, bytes};
}

}  // namespace kvt8::web
