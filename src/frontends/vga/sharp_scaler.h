// "Sharp" scaling of the 720x400 text picture to any size, for front ends that show it
// larger: each text-mode pixel is first repeated by whole factors (nearest neighbour),
// the smallest that reach the output's size, and the result is then
// shrunk to the exact size with linear filtering. So every text-mode pixel comes out
// the same width, up to one blended output pixel at each of its edges; at whole-number
// sizes it is plain nearest neighbour. (From the largest whole factor below the size,
// the linear step would enlarge instead, and under a factor of 2 blur every pixel.)
// Only the rows that changed are scaled again.
// Pure pixels; one thread uses a scaler at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frontends/vga/picture_layout.h"
#include "frontends/vga/text_rasterizer.h"

namespace kvt8::vga {

// What one output pixel of an axis shows: source pixel `first`, mixed with `second`
// (the next one) by `weight` 256ths; weight 0 is `first` alone.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
  friend bool operator==(const Tap&, const Tap&) = default;
};

// The taps of the `output` pixels of one axis of `source` pixels (both at least 1).
std::vector<Tap> SharpTaps(int source, int output);

// A band of output pixel rows.
struct PixelRows {
  int first = 0;
  int count = 0;
};

class SharpScaler {
 public:
  // The output's size; a new size makes the next Update scale every row.
  void Resize(Size output);
  Size OutputSize() const { return size_; }
  // Makes the next Update scale every row.
  void Invalidate() { all_stale_ = true; }

  // Scales the text rows `rows` of `picture` (kTextWidth x kTextHeight ARGB) into the
  // scaler's own output, or all of them after a Resize. Returns the band of output
  // pixel rows that changed (count 0 when none).
  PixelRows Update(std::span<const std::uint32_t> picture, RowSpan rows);
  // ARGB, row by row, OutputSize().width per row, as Update leaves it.
  std::span<const std::uint32_t> Pixels() const { return pixels_; }

  // The same in two steps, for an output that lives elsewhere (a texture's memory):
  // the band of output rows that the text rows `rows` change (all after a Resize),
  // then that band scaled into `band_start` (its first row), `pitch` pixels a row.
  PixelRows BandFor(RowSpan rows);
  void ScaleInto(std::span<const std::uint32_t> picture, PixelRows band, std::uint32_t* band_start,
                 std::size_t pitch) const;

 private:
  Size size_;
  std::vector<Tap> across_, down_;
  std::vector<std::uint32_t> pixels_;  // made by the first Update
  bool all_stale_ = true;
};

}  // namespace kvt8::vga
