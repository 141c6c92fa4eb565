#include "frontends/vga/picture_layout.h"

#include <algorithm>

namespace kvt8::vga {
namespace {

// The shape the picture is shown with, as width : height.
struct Aspect {
  int width;
  int height;
};

constexpr Aspect AspectOf(PixelShape shape) {
  return shape == PixelShape::kFourThree ? Aspect{4, 3} : Aspect{kPictureWidth, kPictureHeight};
}

// The columns' whole factor that goes with `down` for rows: the same for square
// pixels, and for the 4:3 shape the nearest whole number to down x 416/552.
int AcrossFor(int down, PixelShape shape) {
  if (shape == PixelShape::kSquare) return down;
  const int tall = PictureSizeAtScale(1, shape).height;
  return std::max(1, (down * kPictureHeight + tall / 2) / tall);
}

// `position` of `whole` text-mode pixels, mapped onto `extent` output pixels, rounded.
int Scaled(int position, int whole, int extent) {
  // Widened to 64 bits before multiplying. The 8-pixel margin in a picture 1000 wide gives (8000 +
  // 368) / 736 = 11.
  return static_cast<int>((static_cast<long long>(position) * extent + whole / 2) / whole);
}

}  // namespace

Size PictureSizeAtScale(int scale, PixelShape shape) {
  scale = std::max(scale, 1);
  const Aspect aspect = AspectOf(shape);
  const int width = kPictureWidth * scale;
  // For 4:3 at scale 1 this is (736 * 3 + 2) / 4 = 552; for square pixels the width cancels out
  // and leaves 416.
  return {width, (width * aspect.height + aspect.width / 2) / aspect.width};
}

int LargestScaleIn(Size room, PixelShape shape) {
  // Scale 1 is never tested against the room, so it is also the answer when even that does not
  // fit.
  int scale = 1;
  for (;;) {
    const Size next = PictureSizeAtScale(scale + 1, shape);
    if (next.width > room.width || next.height > room.height) return scale;
    ++scale;
  }
}

Placement PlacePicture(Size output, PixelShape shape) {
  if (output.width <= 0 || output.height <= 0) return {};
  const Aspect aspect = AspectOf(shape);
  Rect picture;
  // Width-bound when the output is at least as tall as the shape, else height-bound.
  if (static_cast<long long>(output.width) * aspect.height <=
      static_cast<long long>(output.height) * aspect.width) {
    picture.width = output.width;
    picture.height = static_cast<int>(
        (static_cast<long long>(output.width) * aspect.height + aspect.width / 2) / aspect.width);
  } else {
    picture.height = output.height;
    picture.width = static_cast<int>(
        (static_cast<long long>(output.height) * aspect.width + aspect.height / 2) / aspect.height);
  }
  picture.width = std::min(picture.width, output.width);
  picture.height = std::min(picture.height, output.height);
  picture.x = (output.width - picture.width) / 2;
  picture.y = (output.height - picture.height) / 2;

  // Edges are scaled as positions and the text's size is their difference, so rounding leaves no
  // gap or overlap between text and margin. At width 1000 they fall on 11 and 989, making the text
  // 978 wide.
  const int left = Scaled(kMarginPixels, kPictureWidth, picture.width);
  const int right = Scaled(kMarginPixels + kTextWidth, kPictureWidth, picture.width);
  const int top = Scaled(kMarginPixels, kPictureHeight, picture.height);
  const int bottom = Scaled(kMarginPixels + kTextHeight, kPictureHeight, picture.height);
  const Rect text{picture.x + left, picture.y + top, right - left, bottom - top};
  return {picture, text};
}

Factors WholeFactors(Size output, PixelShape shape) {
  Factors best;
  // The pictures grow with the rows' factor (the columns' never shrinks with it), so
  // the first that does not fit ends the search.
  for (int down = 2;; ++down) {
    const Factors next{AcrossFor(down, shape), down};
    const Size size = WholePictureSize(next);
    if (size.width > output.width || size.height > output.height) break;
    best = next;
  }
  return best;
}

Factors WholeFactorsAtScale(int scale, PixelShape shape) {
  const int across = std::max(scale, 1);
  if (shape == PixelShape::kSquare) return {across, across};
  // The 4:3 picture's rows are 552/416 times as tall as its columns are wide.
  const int tall = PictureSizeAtScale(1, shape).height;
  return {across, std::max(1, (across * tall + kPictureHeight / 2) / kPictureHeight)};
}

Size WholePictureSize(Factors factors) {
  return {kPictureWidth * factors.x, kPictureHeight * factors.y};
}

Placement PlaceWholePicture(Size output, PixelShape shape) {
  if (output.width <= 0 || output.height <= 0) return {};
  const Factors f = WholeFactors(output, shape);
  const Size size = WholePictureSize(f);
  Rect picture{0, 0, size.width, size.height};
  picture.x = (output.width - picture.width) / 2;
  picture.y = (output.height - picture.height) / 2;
  const Rect text{picture.x + kMarginPixels * f.x, picture.y + kMarginPixels * f.y,
                  kTextWidth * f.x, kTextHeight * f.y};
  return {picture, text};
}

}  // namespace kvt8::vga
