#include "frontends/vga/sharp_scaler.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kvt8::vga {
namespace {

// The mix of two opaque ARGB pixels, `weight` 256ths of the second, each channel
// rounded. Red and blue are mixed together in the 16-bit halves of one word.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int weight) {
  if (weight == 0 || a == b) return a;
  const auto w = static_cast<std::uint32_t>(weight);
  const std::uint32_t red_blue =
      (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t green =
      (((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
  return 0xFF000000u | red_blue | green;
}

}  // namespace

std::vector<Tap> SharpTaps(int source, int output) {
  source = std::max(source, 1);
  output = std::max(output, 1);
  const long long factor = std::max(1, (output + source - 1) / source);
  const long long enlarged = source * factor;  // at least `output`
  std::vector<Tap> taps(static_cast<std::size_t>(output));
  for (int x = 0; x < output; ++x) {
    // The centre of output pixel x on the enlarged axis, in its pixels, less a half:
    // ((2x + 1) * enlarged / output - 1) / 2, kept as a fraction over 2 * output.
    const long long numerator = (2LL * x + 1) * enlarged - output;
    const long long denominator = 2LL * output;
    const long long left = std::min(numerator / denominator, enlarged - 1);
    const long long right = std::min(left + 1, enlarged - 1);
    const long long fraction = numerator - left * denominator;
    Tap& tap = taps[static_cast<std::size_t>(x)];
    tap.first = static_cast<int>(left / factor);
    tap.second = static_cast<int>(right / factor);
    if (tap.second != tap.first) {
      tap.weight = static_cast<int>((fraction * 256 + denominator / 2) / denominator);
      if (tap.weight >= 256) tap = {tap.second, tap.second, 0};
    }
    if (tap.weight == 0) tap.second = tap.first;
  }
  return taps;
}

void SharpScaler::Resize(Size output) {
  if (output == size_) return;
  size_ = {std::max(output.width, 0), std::max(output.height, 0)};
  across_ = SharpTaps(kTextWidth, size_.width);
  down_ = SharpTaps(kTextHeight, size_.height);
  pixels_.clear();
  all_stale_ = true;
}

PixelRows SharpScaler::BandFor(RowSpan rows) {
  if (size_.width == 0 || size_.height == 0) return {};
  int first_line = rows.first_row * kCellHeight;
  int end_line = (rows.first_row + rows.row_count) * kCellHeight;
  if (all_stale_) {
    first_line = 0;
    end_line = kTextHeight;
    all_stale_ = false;
  }
  // The output rows that show any of the changed source lines: taps only grow.
  int first = 0;
  while (first < size_.height && down_[static_cast<std::size_t>(first)].second < first_line)
    ++first;
  int end = first;
  while (end < size_.height && down_[static_cast<std::size_t>(end)].first < end_line) ++end;
  return {first, end - first};
}

PixelRows SharpScaler::Update(std::span<const std::uint32_t> picture, RowSpan rows) {
  const PixelRows band = BandFor(rows);
  const auto width = static_cast<std::size_t>(size_.width);
  if (pixels_.empty()) pixels_.assign(width * static_cast<std::size_t>(size_.height), ArgbOf(0));
  if (band.count > 0) {
    ScaleInto(picture, band, pixels_.data() + static_cast<std::size_t>(band.first) * width, width);
  }
  return band;
}

void SharpScaler::ScaleInto(std::span<const std::uint32_t> picture, PixelRows band,
                            std::uint32_t* band_start, std::size_t pitch) const {
  std::array<std::uint32_t, kTextWidth> blended_line;  // on the stack: no allocation a frame
  for (int y = band.first; y < band.first + band.count; ++y) {
    const Tap& vertical = down_[static_cast<std::size_t>(y)];
    std::uint32_t* out = band_start + static_cast<std::size_t>(y - band.first) * pitch;
    // A row that shows what the one above it shows (most do) is a copy of it.
    if (y > band.first && down_[static_cast<std::size_t>(y - 1)] == vertical) {
      std::copy_n(out - pitch, size_.width, out);
      continue;
    }
    // The source line this row shows, mixed down first where it falls between two.
    const std::uint32_t* line =
        picture.data() + static_cast<std::size_t>(vertical.first) * kTextWidth;
    if (vertical.weight != 0) {
      const std::uint32_t* below =
          picture.data() + static_cast<std::size_t>(vertical.second) * kTextWidth;
      for (int x = 0; x < kTextWidth; ++x) {
        blended_line[static_cast<std::size_t>(x)] = Mix(line[x], below[x], vertical.weight);
      }
      line = blended_line.data();
    }
    for (const Tap& horizontal : across_) {
      *out++ = Mix(line[horizontal.first], line[horizontal.second], horizontal.weight);
    }
  }
}

}  // namespace kvt8::vga
