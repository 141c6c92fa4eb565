#include "frontends/kit/ansi_palette.h"

#include <array>
#include <charconv>
#include <string_view>

namespace kvt8::kit {
namespace {

// xterm's 256 colours from 16 on: a 6x6x6 cube of these levels, then 24 greys.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

constexpr Rgb Xterm256(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[cube / 36]),
          static_cast<std::uint8_t>(kCubeLevels[cube / 6 % 6]),
          static_cast<std::uint8_t>(kCubeLevels[cube % 6])};
}

constexpr std::array<int, 16> kNearest256 = [] {
  std::array<int, 16> nearest{};
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb& want = kVgaPalette[static_cast<std::size_t>(colour)];
    int best = 16, best_distance = 1 << 30;
    for (int index = 16; index < 256; ++index) {
      const Rgb c = Xterm256(index);
      const int r = c.red - want.red, g = c.green - want.green, b = c.blue - want.blue;
      const int distance = r * r + g * g + b * b;
      if (distance < best_distance) best = index, best_distance = distance;
    }
    nearest[static_cast<std::size_t>(colour)] = best;
  }
  return nearest;
}();

bool IsBlankCode(std::uint8_t code) { return code == 0x20 || code == 0x00 || code == 0xFF; }

// The shades, the blocks and the small square: the pictures' pixels, which show
// one tone where both their colours are light.
bool IsPictureGlyph(std::uint8_t code) {
  return (code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF) || code == 0xFE;
}

// Backgrounds drawn in reverse video on a terminal without colours: all but black,
// blue and cyan.
bool IsReversed(int background) {
  background &= 7;
  return background != 0 && background != 1 && background != 3;
}

// The dark foregrounds: black, blue and dark grey.
bool IsDark(int foreground) { return foreground == 0 || foreground == 1 || foreground == 8; }

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendParameter(std::string& out, bool& first, int value) {
  if (!first) out += ';';
  first = false;
  AppendNumber(out, value);
}

// One colour's parameters in the modes that have colours.
void AppendColour(std::string& out, bool& first, ColourMode mode, int colour, bool foreground) {
  switch (mode) {
    case ColourMode::kMonochrome:
      return;
    case ColourMode::kEightBold:
      return AppendParameter(out, first, (foreground ? 30 : 40) + AnsiColourOf(colour));
    case ColourMode::kStandard16:
      if (foreground) return AppendParameter(out, first, StandardForegroundSgr(colour));
      // Screen backgrounds are 0 to 7; a bright border takes the bright range.
      return AppendParameter(
          out, first,
          (colour & 8) != 0 ? 100 + AnsiColourOf(colour) : StandardBackgroundSgr(colour));
    case ColourMode::kPalette256:
      AppendParameter(out, first, foreground ? 38 : 48);
      AppendParameter(out, first, 5);
      return AppendParameter(out, first, Palette256Of(colour));
    case ColourMode::kTrueColour: {
      const Rgb& c = kVgaPalette[static_cast<std::size_t>(colour & 15)];
      AppendParameter(out, first, foreground ? 38 : 48);
      AppendParameter(out, first, 2);
      AppendParameter(out, first, c.red);
      AppendParameter(out, first, c.green);
      return AppendParameter(out, first, c.blue);
    }
  }
}

void AppendMonochromeChange(std::string& out, Pen& pen, int foreground, int background,
                            bool reset) {
  const bool reverse = background != 0;
  const bool bold = foreground >= 8;
  // Unknown attributes, or one to drop: only SGR 0 is sure to do it.
  reset = reset || pen.background < 0 || (pen.background != 0 && !reverse) ||
          (foreground >= 0 && (pen.foreground < 0 || (pen.foreground >= 8 && !bold)));
  const bool has_bold = !reset && pen.foreground >= 8;
  const bool has_reverse = !reset && pen.background != 0;
  const bool add_bold = foreground >= 0 && bold && !has_bold;
  const bool add_reverse = reverse && !has_reverse;
  if (!reset && !add_bold && !add_reverse) return;
  out += "\x1b[";
  bool first = true;
  if (reset && (add_bold || add_reverse)) AppendParameter(out, first, 0);
  if (add_bold) AppendParameter(out, first, 1);
  if (add_reverse) AppendParameter(out, first, 7);
  out += 'm';
  if (foreground >= 0)
    pen.foreground = bold ? 15 : 7;
  else if (reset)
    pen.foreground = 7;
  pen.background = reverse ? 7 : 0;
}

}  // namespace

int Palette256Of(int vga_colour) { return kNearest256[static_cast<std::size_t>(vga_colour & 15)]; }

ColourMode ColourModeFromColorterm(const char* colorterm) {
  if (colorterm == nullptr) return ColourMode::kStandard16;
  const std::string_view value(colorterm);
  return value == "truecolor" || value == "24bit" ? ColourMode::kTrueColour
                                                  : ColourMode::kStandard16;
}

std::uint8_t MonochromeCell(std::uint8_t& code, std::uint8_t attribute) {
  const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
  const bool reverse = IsReversed(background);
  const bool picture = IsPictureGlyph(code);
  // One tone: a blank, a glyph in its own background's colour, and a picture's
  // pixel whose colour is that of its ground (dark on plain, light on reverse).
  if (IsBlankCode(code) || foreground == background || (picture && IsDark(foreground) != reverse)) {
    code = 0x20;
    return reverse ? 0x70 : 0x07;
  }
  const bool bold = foreground >= 9 && !IsDark(foreground);
  if (reverse) return bold ? 0x7F : 0x70;
  return bold ? 0x0F : 0x07;
}

int MonochromeBackground(int colour) { return IsReversed(colour) ? 7 : 0; }

void AppendPenChange(std::string& out, ColourMode mode, Pen& pen, int foreground, int background,
                     bool reset) {
  if (mode == ColourMode::kMonochrome)
    return AppendMonochromeChange(out, pen, foreground, background, reset);
  if (mode == ColourMode::kEightBold) {
    // Bold is the one attribute ever on, and on exactly while the foreground known
    // is bright; only SGR 0 turns it off. No bright backgrounds (a border).
    if (foreground >= 0 && foreground < 8 && pen.foreground >= 8) reset = true;
    background &= 7;
  }
  const bool foreground_changes = foreground >= 0 && (reset || pen.foreground != foreground);
  const bool background_changes = reset || pen.background != background;
  if (!foreground_changes && !background_changes) return;
  out += "\x1b[";
  bool first = true;
  if (reset) {
    AppendParameter(out, first, 0);
    pen.foreground = -1;
  }
  if (foreground_changes) {
    if (mode == ColourMode::kEightBold && foreground >= 8 && pen.foreground < 8)
      AppendParameter(out, first, 1);
    AppendColour(out, first, mode, foreground, true);
    pen.foreground = foreground;
  }
  if (background_changes) {
    AppendColour(out, first, mode, background, false);
    pen.background = background;
  }
  out += 'm';
}

}  // namespace kvt8::kit
