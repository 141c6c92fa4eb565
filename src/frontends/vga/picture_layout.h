// Where the text screen goes in the window. The picture is the 720x400 text area
// inside a margin in the border colour, 8 pixels on every side (about what a VGA
// shows of its overscan in this mode), so 736x416 pixels in all. It is shown as large
// as the window allows, centred, either with the 4:3 shape of the monitors of its day
// (the text mode's pixels are then taller than wide) or with square pixels; the rest
// of the window is black.
#pragma once

#include "frontends/vga/text_rasterizer.h"

namespace kvt8::vga {

inline constexpr int kMarginPixels = 8;
inline constexpr int kPictureWidth = kTextWidth + 2 * kMarginPixels;    // 736
inline constexpr int kPictureHeight = kTextHeight + 2 * kMarginPixels;  // 416

enum class PixelShape { kFourThree, kSquare };

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Placement {
  Rect picture;  // text area and margin, in the border colour
  Rect text;     // the 720x400 text area, scaled into the picture
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The picture's size in window pixels at a whole-number scale (at least 1): each
// text-mode pixel `scale` wide, and as tall as the shape asks (736 x 552 for 4:3 at
// scale 1).
Size PictureSizeAtScale(int scale, PixelShape shape);

// The largest whole-number scale whose picture fits in `room` (at least 1).
int LargestScaleIn(Size room, PixelShape shape);

// The picture and its text area in an output of `output` pixels: the largest rect of
// the picture's shape that fits, centred. The margin scales with the picture, each
// edge rounded to the nearest output pixel. An empty output gives empty rects.
Placement PlacePicture(Size output, PixelShape shape);

// Whole factors by which each text-mode pixel is repeated, across and down.
struct Factors {
  int x = 1;
  int y = 1;
  friend bool operator==(const Factors&, const Factors&) = default;
};

// With whole factors only: the largest picture whose text-mode pixels are all blocks
// of the same whole numbers of output pixels, centred; the rest of the output shows
// the margin's colour. Square pixels are n x n, at the largest n that fits. The 4:3
// shape's are m tall, at the largest m that fits, and as wide as the whole number
// nearest to m times 416/552, the shape's pixel (1x1, 2x2, 2x3, 3x4, 4x5, 5x6, ...):
// on a 1920x1080 screen 2x2, not the 1x1 that a true 2x3 would leave. At least 1x1,
// even where the output is smaller than that.
Factors WholeFactors(Size output, PixelShape shape);
Placement PlaceWholePicture(Size output, PixelShape shape);

// The factors that a window of a whole-number scale (at least 1) shows with whole
// factors only: `scale` wide, and for the 4:3 shape as tall as the whole number
// nearest to the shape's pixel (1x1, 2x3, 3x4, 4x5, 5x7, ...). WholeFactors in an
// output of WholePictureSize of these gives them back.
Factors WholeFactorsAtScale(int scale, PixelShape shape);
// The picture's size at those factors: 736 x 416 output pixels for each.
Size WholePictureSize(Factors factors);

}  // namespace kvt8::vga
