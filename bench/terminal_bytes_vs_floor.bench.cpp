// Bytes sent to the terminal for each step of the scripted session
// (support/reader_screens.h), against two measures:
//
// - The floor: the bytes of the characters of the cells that change, one scroll
//   allowed. The scroll may be any band of rows moved by any count, costing only
//   its own sequence (CSI S or CSI T, CSI n S, or LF and ESC M where the type has
//   no counted scroll), the region taken as set already; the rows it brings in are
//   blanks in any background where the type erases in colour (bce), and unknown
//   (so written) where it does not. Moves cost nothing. "colour_floor" adds the
//   shortest SGR for every change of colours along the changed cells in reading
//   order, as any program must send them. Rows BytesAgainstFloor/TERM/STEP report
//   kvt8's bytes and both ratios, for xterm-256color, tmux-256color and
//   screen-256color.
// - xterm-256color's own bytes: rows BytesAgainstXterm/TYPE/STEP run the session
//   on terminal types that have fewer capabilities than it (screen, xterm with 8
//   colours, a type with no terminfo entry, vt100 without colours) and report
//   their bytes against xterm-256color's.
//
// Every output is fed to libvterm, and the cells it shows wrong are counted
// (cells_wrong, which must be 0; not counted for vt100, whose looks are not the
// screen's colours). The renderer runs as the host sets it up, its scroll region
// kept on the article's window from the first frame on.
//
// The goal is every step at or under 1.3 of the colour floor on xterm-256color, 1.5
// on tmux-256color and screen-256color. PgDn on xterm-256color stays above it (1086
// bytes against 809, 1.34; 1.3 would be 1051), and no program can do better than
// 1.325 there: the floor takes moves as free and the 193 blanks between words on the
// 20 rows that come in as free, as the scroll leaves them blank. On top of the 791
// characters that change, any program must send
// - for each blank between two words, 1 byte (a space, or a tab where the next word
//   starts on a tab stop; a move over it is 3 or more): 193;
// - for each of the 20 rows the text goes down, 1 byte (LF, which on the region's
//   bottom row is the scroll too); and from the end of a row to the first letter of
//   the next, 4 bytes where it is in column 6 (CHA; CR and five blanks is 6), 12
//   rows, and 3 where it is in column 3 (CR and two blanks), 4 rows: 20 + 60;
// - for the line counter on row 0, 3 bytes to get there (VPA at the least: nothing
//   shorter leaves the region upwards) and its green, 5 (SGR 32, the text's colour
//   being set): 8.
// That is 791 + 193 + 80 + 8 = 1072 bytes, 1.325 of the colour floor. Only two
// things would go lower, and the reader may use neither: the saved cursor (sc, rc),
// which terminals such as libvterm share with the alternate screen, so that the
// user's cursor and the credits would come back where the article's text was; and
// tab stops of its own, which cannot be put back as the user had them.
//
//   build/bench/bench_terminal_bytes_vs_floor
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/vterm_screen.h"
#include "frontends/kit/ansi_palette.h"
#include "frontends/kit/cp437.h"
#include "frontends/terminal/terminal_setup.h"
#include "support/reader_screens.h"

namespace {

using kvt8::bench::Outputs;
using kvt8::bench::Screens;
using kvt8::screen::TextScreen;
using kvt8::terminal::TerminalCapabilities;

constexpr int kRows = 25, kColumns = 80;

// A cell as it looks: the glyph, and the colours; a blank keeps its background
// only. kUnknown: a cell erased on a type without bce.
using Look = std::uint16_t;
constexpr Look kUnknown = 0xFFFF;
using Looks = std::array<Look, kRows * kColumns>;

bool IsBlankCode(std::uint8_t code) { return code == 0x20 || code == 0x00 || code == 0xFF; }

Looks LooksOf(const TextScreen& s) {
  Looks looks{};
  for (int i = 0; i < kRows * kColumns; ++i) {
    const std::uint8_t code = s[static_cast<std::size_t>(2 * i)];
    const std::uint8_t attribute = s[static_cast<std::size_t>(2 * i + 1)] & 0x7F;
    looks[static_cast<std::size_t>(i)] = IsBlankCode(code)
                                             ? static_cast<Look>(0x2000 | (attribute & 0x70))
                                             : static_cast<Look>(code << 8 | attribute);
  }
  return looks;
}

std::size_t GlyphBytes(Look look) {
  const char32_t c = kvt8::kit::kCp437ToUnicode[look >> 8];
  return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

struct Cost {
  std::size_t characters = 0;
  std::size_t colours = 0;
};

// What writing every cell of `want` that `has` lacks costs, in reading order.
Cost CostOf(const Looks& has, const Looks& want) {
  Cost cost;
  int foreground = -1, background = -1;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (has[i] == want[i]) continue;
    const Look look = want[i];
    cost.characters += GlyphBytes(look);
    const bool blank = (look >> 8) == 0x20;
    const int fg = look & 0x0F, bg = (look >> 4) & 0x07;
    const bool fg_changes = !blank && fg != foreground, bg_changes = bg != background;
    if (fg_changes || bg_changes) {
      // ESC [ and m, two digits per colour, a semicolon between two.
      cost.colours +=
          3 + (fg_changes ? 2 : 0) + (bg_changes ? 2 : 0) + (fg_changes && bg_changes ? 1 : 0);
    }
    if (!blank) foreground = fg;
    background = bg;
  }
  return cost;
}

std::size_t Digits(int n) { return n < 10 ? 1 : 2; }

// The shortest sequence that scrolls a region by `shift` rows (up when positive),
// 0 when the type cannot scroll.
std::size_t ScrollBytes(const TerminalCapabilities& c, int shift) {
  const int count = shift > 0 ? shift : -shift;
  if (c.scroll_by_count) return 3 + (count > 1 ? Digits(count) : 0);
  if (c.scroll_by_line) return static_cast<std::size_t>(shift > 0 ? count : 2 * count);
  return 0;
}

struct Floor {
  std::size_t characters = 0;
  std::size_t with_colours = 0;
};

// The floor of a step from `has` to `want`: no scroll, or the best single one.
Floor FloorOf(const Looks& has, const Looks& want, const TerminalCapabilities& c) {
  const Cost plain = CostOf(has, want);
  Floor floor{plain.characters, plain.characters + plain.colours};
  if (!c.scroll_region || ScrollBytes(c, 1) == 0) return floor;
  for (int first = 0; first < kRows; ++first) {
    for (int last = first + 1; last < kRows; ++last) {
      for (int shift = -(last - first); shift <= last - first; ++shift) {
        if (shift == 0) continue;
        Looks scrolled = has;
        for (int row = first; row <= last; ++row) {
          const int source = row + shift;
          for (int column = 0; column < kColumns; ++column) {
            scrolled[static_cast<std::size_t>(row * kColumns + column)] =
                source >= first && source <= last
                    ? has[static_cast<std::size_t>(source * kColumns + column)]
                    : kUnknown;
          }
        }
        // The rows that came in: blanks in whichever background is cheapest.
        const int backgrounds = c.background_colour_erase ? 8 : 1;
        for (int background = 0; background < backgrounds; ++background) {
          Looks erased = scrolled;
          if (c.background_colour_erase) {
            for (Look& look : erased) {
              if (look == kUnknown) look = static_cast<Look>(0x2000 | background << 4);
            }
          }
          const Cost cost = CostOf(erased, want);
          const std::size_t scroll = ScrollBytes(c, shift);
          floor.characters = std::min(floor.characters, scroll + cost.characters);
          floor.with_colours =
              std::min(floor.with_colours, scroll + cost.characters + cost.colours);
        }
      }
    }
  }
  return floor;
}

// What the terminal shows before each step: nothing known before the first (an
// erased screen in the default colours), the step before's screen afterwards.
Floor StepFloor(std::size_t step, const TerminalCapabilities& c) {
  Looks before;
  before.fill(kUnknown);
  if (step > 0) before = LooksOf(Screens()[step - 1]);
  return FloorOf(before, LooksOf(Screens()[step]), c);
}

// How many cells of each step's screen the emulator shows wrong (glyph and
// colours, 16-colour output on a terminal that shows 90-97 as bright).
std::vector<int> WrongCells(const Outputs& outputs) {
  kvt8::testing::VtermScreen terminal(kRows, kColumns);
  terminal.Feed("\x1b[?7l");
  std::vector<int> wrong;
  for (std::size_t step = 0; step < outputs.size(); ++step) {
    terminal.Feed(outputs[step]);
    const TextScreen& s = Screens()[step];
    int count = 0;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const auto cell = terminal.At(row, column);
        const char32_t glyph = kvt8::kit::kCp437ToUnicode[s.CharacterAt(row, column)];
        const int attribute = s.AttributeAt(row, column);
        auto is = [](int index, int colour) {
          return index == (colour & 8) + kvt8::kit::AnsiColourOf(colour);
        };
        const bool ok = cell.character == glyph && is(cell.background_index, attribute >> 4 & 7) &&
                        (glyph == U' ' || is(cell.foreground_index, attribute & 15));
        if (!ok) ++count;
      }
    }
    wrong.push_back(count);
  }
  return wrong;
}

// The session on terminal type `term` as the reader sets itself up for it (no
// COLORTERM, a UTF-8 locale).
Outputs OutputFor(const char* term) {
  const kvt8::terminal::TerminalSetup setup = kvt8::terminal::SetupFor(term, nullptr, {});
  return kvt8::bench::RendererOutput(
      {setup.colours, kvt8::kit::Charset::kUtf8, setup.capabilities});
}

constexpr const char* kFloorTypes[] = {"xterm-256color", "tmux-256color", "screen-256color"};

void BytesAgainstFloor(benchmark::State& state) {
  const char* term = kFloorTypes[state.range(0)];
  const auto step = static_cast<std::size_t>(state.range(1));
  const TerminalCapabilities capabilities =
      kvt8::terminal::SetupFor(term, nullptr, {}).capabilities;
  Outputs ours;
  Floor floor;
  for (auto _ : state) {
    ours = OutputFor(term);
    floor = StepFloor(step, capabilities);
  }
  const auto bytes = static_cast<double>(ours[step].size());
  state.counters["kvt8_bytes"] = bytes;
  state.counters["floor"] = static_cast<double>(floor.characters);
  state.counters["colour_floor"] = static_cast<double>(floor.with_colours);
  const auto plain = static_cast<double>(floor.characters);
  const auto coloured = static_cast<double>(floor.with_colours);
  state.counters["ratio"] = plain == 0 ? 0.0 : bytes / plain;
  state.counters["colour_ratio"] = coloured == 0 ? 0.0 : bytes / coloured;
  state.counters["cells_wrong"] = WrongCells(ours)[step];
  state.SetLabel(std::string(term) + ": " + kvt8::bench::kStepNames[step]);
}
BENCHMARK(BytesAgainstFloor)
    ->ArgsProduct({{0, 1, 2}, benchmark::CreateDenseRange(0, kvt8::bench::kSteps - 1, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

constexpr const char* kLesserTypes[] = {"screen", "xterm", "no-such-terminal-type", "vt100"};

void BytesAgainstXterm(benchmark::State& state) {
  const char* term = kLesserTypes[state.range(0)];
  const auto step = static_cast<std::size_t>(state.range(1));
  Outputs ours, xterm;
  for (auto _ : state) {
    ours = OutputFor(term);
    xterm = OutputFor("xterm-256color");
  }
  const auto bytes = static_cast<double>(ours[step].size());
  const auto xterm_bytes = static_cast<double>(xterm[step].size());
  state.counters["kvt8_bytes"] = bytes;
  state.counters["xterm_256color_bytes"] = xterm_bytes;
  state.counters["ratio"] = xterm_bytes == 0 ? 0.0 : bytes / xterm_bytes;
  if (std::string_view(term) != "vt100") state.counters["cells_wrong"] = WrongCells(ours)[step];
  state.SetLabel(std::string(term) + ": " + kvt8::bench::kStepNames[step]);
}
BENCHMARK(BytesAgainstXterm)
    ->ArgsProduct({{0, 1, 2, 3}, benchmark::CreateDenseRange(0, kvt8::bench::kSteps - 1, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
