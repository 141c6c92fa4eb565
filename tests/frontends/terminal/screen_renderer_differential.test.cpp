// The renderer against a real terminal emulator over long random sessions: cells,
// runs of text and colour, bands of rows moved up or down, areas blanked, border
// changes and resizes, each step rendered and fed to libvterm, and every cell of
// the emulator compared with the screen after each step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "frontends/terminal/screen_renderer.h"
#include "support/vterm_screen.h"
#include "terminal_cells.h"

namespace kvt8::terminal {
namespace {

using screen::OffsetOf;
using screen::TextScreen;

using cells::Mode;

class RendererDifferential : public ::testing::TestWithParam<Mode> {};

// Codes the screens are made of: mostly text and blanks, with lines and blocks.
std::uint8_t RandomCode(std::mt19937& random) {
  static constexpr std::uint8_t kSome[] = {' ',  ' ',  ' ',  0x00, 0xFF, 0xC4, 0xCD,
                                           0xB3, 0xDA, 0xBF, 0xDB, 0xDC, 0xB0, 0xB2,
                                           0x10, 0xFA, 0x82, 'a',  'q',  '~'};
  if (random() % 2 == 0) return static_cast<std::uint8_t>(random());
  return kSome[random() % sizeof kSome];
}
std::uint8_t RandomAttribute(std::mt19937& random) {
  static constexpr std::uint8_t kUsed[] = {0x07, 0x0F, 0x08, 0x04, 0x1B,
                                           0x4F, 0x77, 0x7F, 0x3E, 0x05};
  return random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : kUsed[random() % sizeof kUsed];
}

void MoveBand(TextScreen& s, std::mt19937& random) {
  const int first = static_cast<int>(random() % 24);
  const int last = first + 1 + static_cast<int>(random() % static_cast<unsigned>(24 - first));
  const int height = last - first + 1;
  int shift =
      1 + static_cast<int>(random() % static_cast<unsigned>(height - 1 > 0 ? height - 1 : 1));
  if (random() % 2 == 0) shift = -shift;
  const TextScreen before = s;
  for (int row = first; row <= last; ++row) {
    const int source = row + shift;
    for (int column = 0; column < 80; ++column) {
      if (source >= first && source <= last) {
        s[OffsetOf(row, column)] = before[OffsetOf(source, column)];
        s[OffsetOf(row, column) + 1u] = before[OffsetOf(source, column) + 1u];
      } else {
        // A row that comes in: some text, then blanks, as article lines are.
        const bool text = column < static_cast<int>(random() % 60);
        s.WriteCell(OffsetOf(row, column), text ? RandomCode(random) : ' ', 0x07);
      }
    }
  }
}

// Text bytes written while the line-drawing set is selected that terminals differ
// on: libvterm draws + , - . 0 as they are, tmux as arrows and a block. Tracks the
// set across calls in `line_drawing`.
int AmbiguousInLineDrawing(const std::string& bytes, bool& line_drawing) {
  int found = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '(') {
      line_drawing = bytes[i + 2] == '0';
      i += 2;
    } else if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;  // to the final byte
    } else if (line_drawing && std::string_view("+,-.0").find(bytes[i]) != std::string_view::npos) {
      ++found;
    }
  }
  return found;
}

TEST_P(RendererDifferential, EveryStepLeavesTheTerminalShowingTheScreen) {
  const Mode mode = GetParam();
  const bool utf8 = mode.charset == kit::Charset::kUtf8;
  constexpr std::pair<int, int> kSizes[] = {{25, 80}, {24, 80}, {30, 100}, {26, 83}, {24, 95}};
  std::mt19937 random(20251224);
  Placement placement{};
  int border = 0;
  ScreenRenderer renderer(mode.colours, mode.charset);
  auto terminal = std::make_unique<testing::VtermScreen>(25, 80, utf8);
  terminal->Feed("\x1b[?7l");
  TextScreen s;
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
    s.WriteCell(static_cast<screen::ScreenOffset>(i), ' ', 0x07);
  bool line_drawing = false;

  for (int step = 0; step < 400; ++step) {
    const int kind = static_cast<int>(random() % 10);
    if (kind <= 2) {  // scattered cells and runs along a row
      for (int n = static_cast<int>(random() % 6); n >= 0; --n) {
        const int row = static_cast<int>(random() % 25), column = static_cast<int>(random() % 80);
        const int run = 1 + static_cast<int>(random() % 40);
        const std::uint8_t attribute = RandomAttribute(random);
        for (int k = 0; k < run && column + k < 80; ++k)
          s.WriteCell(OffsetOf(row, column + k), RandomCode(random), attribute);
      }
    } else if (kind == 3) {  // colours only, as the highlight bar moves
      const int row = static_cast<int>(random() % 25), column = static_cast<int>(random() % 60);
      const std::uint8_t attribute = RandomAttribute(random);
      for (int k = 0; k < 22; ++k) s[OffsetOf(row, column + k) + 1u] = attribute;
    } else if (kind <= 6) {
      MoveBand(s, random);
    } else if (kind == 7) {  // an area blanked, as a box closes
      const int top = static_cast<int>(random() % 25), left = static_cast<int>(random() % 80);
      const int bottom = top + static_cast<int>(random() % static_cast<unsigned>(25 - top));
      const std::uint8_t attribute = RandomAttribute(random);
      for (int row = top; row <= bottom; ++row) {
        for (int column = left; column < 80; ++column)
          s.WriteCell(OffsetOf(row, column), ' ', attribute);
      }
    } else if (kind == 8) {  // the border: black, white while an article loads, others
      constexpr int kBorders[] = {0, 15, 4, 7, 9};
      border = kBorders[random() % 5];
      renderer.SetBorderColour(static_cast<std::uint8_t>(border));
    } else {
      const auto [rows, columns] = kSizes[random() % 5];
      placement = *PlaceScreen(rows, columns);
      renderer.SetPlacement(placement);
      terminal->Resize(rows, columns);
    }
    std::string bytes;
    renderer.Render(s, bytes);
    terminal->Feed(bytes);
    if (!utf8) {
      for (char byte : bytes) ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "step " << step;
      ASSERT_EQ(AmbiguousInLineDrawing(bytes, line_drawing), 0) << "step " << step;
    }
    ASSERT_EQ(cells::ExpectShows(*terminal, s, placement, border, mode.colours, mode.charset), 0)
        << "step " << step << " kind " << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RendererDifferential, ::testing::ValuesIn(cells::kEveryMode),
                         cells::ModeName);

}  // namespace
}  // namespace kvt8::terminal
