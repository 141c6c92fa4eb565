// Bytes sent to the terminal for the reader's own screens, kvt8's renderer against
// ncurses drawing the same cells in the same colours (idlok on, so it may use
// scroll regions too). The screens are the scripted session's steps
// (support/reader_screens.h). Each row reports both byte counts and their ratio
// (kvt8 / ncurses).
//
// kvt8 renders with what the terminal type's terminfo entry says the terminal can
// do, as it does on such a terminal: tmux's and screen's entries have no bce, so
// there blanks are written as spaces, as ncurses writes them.
//
// ncurses starts each run from a screen it has cleared itself (its start-up output
// is not counted); kvt8's first frame includes its own clear. Both outputs are fed
// to a terminal emulator, and the cells it shows that differ from the screen are
// counted (kvt8_cells_wrong, ncurses_cells_wrong: both must be 0 for the byte
// counts to compare like with like).
//
//   build/bench/bench_terminal_bytes_vs_ncurses
#include <benchmark/benchmark.h>
#include <curses.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/support/vterm_screen.h"
#include "frontends/kit/ansi_palette.h"
#include "frontends/kit/cp437.h"
#include "frontends/terminal/screen_renderer.h"
#include "frontends/terminal/terminfo_capabilities.h"
#include "support/reader_screens.h"

namespace {

using kvt8::kit::ColourMode;
using kvt8::screen::TextScreen;

using kvt8::bench::kStepNames;
using kvt8::bench::Outputs;
using kvt8::bench::Screens;

Outputs Kvt8Output(ColourMode mode, const char* term) {
  const auto capabilities = kvt8::terminal::CapabilitiesFromTerminfo(term);
  if (!capabilities) throw std::runtime_error(std::string("no terminfo entry for ") + term);
  return kvt8::bench::RendererOutput({mode, kvt8::kit::Charset::kUtf8, *capabilities});
}

// Feeds `setup`, then each step's output, to an emulated 80x25 terminal; returns
// for each step how many cells differ from that step's screen (glyph, background,
// and foreground where a glyph shows it).
std::vector<int> WrongCells(const std::string& setup, const Outputs& outputs, bool true_colour) {
  kvt8::testing::VtermScreen terminal(25, 80);
  terminal.Feed(setup);
  std::vector<int> wrong;
  for (std::size_t step = 0; step < outputs.size(); ++step) {
    // The emulator reads direct colours as "38:2:R:G:B" but not in the form with an
    // empty colour-space field, "38:2::R:G:B", which xterm-direct's entry uses: given
    // the form it reads, for the check only.
    std::string bytes = outputs[step];
    for (std::size_t at = bytes.find(":2::"); at != std::string::npos; at = bytes.find(":2::", at))
      bytes.erase(at + 2, 1);
    terminal.Feed(bytes);
    const TextScreen& s = Screens()[step];
    int count = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const auto cell = terminal.At(row, column);
        const char32_t glyph = kvt8::kit::kCp437ToUnicode[s.CharacterAt(row, column)];
        const int attribute = s.AttributeAt(row, column);
        auto is = [&](int index, std::uint8_t r, std::uint8_t g, std::uint8_t b, int colour) {
          if (!true_colour) return index == (colour & 8) + kvt8::kit::AnsiColourOf(colour);
          const auto& c = kvt8::kit::kVgaPalette[static_cast<std::size_t>(colour)];
          return r == c.red && g == c.green && b == c.blue;
        };
        const bool ok = cell.character == glyph &&
                        is(cell.background_index, cell.bg_red, cell.bg_green, cell.bg_blue,
                           (attribute >> 4) & 7) &&
                        (glyph == U' ' || is(cell.foreground_index, cell.fg_red, cell.fg_green,
                                             cell.fg_blue, attribute & 15));
        if (!ok) ++count;
      }
    }
    wrong.push_back(count);
  }
  return wrong;
}

// ncurses on a terminal of type `term`, writing into a scratch file; true colour
// draws the exact VGA RGB values (a direct-colour terminal type), otherwise the
// sixteen standard colours.
// `setup` gets what ncurses wrote before the first screen.
Outputs NcursesOutput(const char* term, bool true_colour, std::string& setup) {
  std::setlocale(LC_ALL, "C.UTF-8");
  ::setenv("LINES", "25", 1);
  ::setenv("COLUMNS", "80", 1);
  use_env(TRUE);
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  SCREEN* screen = newterm(term, out, in);
  if (screen == nullptr) throw std::runtime_error(std::string("ncurses does not know ") + term);
  std::size_t taken = 0;
  auto written = [&] {  // what ncurses wrote since the last call
    std::fflush(out);
    struct stat st {};
    ::fstat(::fileno(out), &st);
    std::string bytes(static_cast<std::size_t>(st.st_size) - taken, '\0');
    ::pread(::fileno(out), bytes.data(), bytes.size(), static_cast<off_t>(taken));
    taken = static_cast<std::size_t>(st.st_size);
    return bytes;
  };
  start_color();
  idlok(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  curs_set(0);
  for (int attribute = 0; attribute < 128; ++attribute) {
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;
    if (true_colour) {
      auto rgb = [](int colour) {
        const auto& c = kvt8::kit::kVgaPalette[static_cast<std::size_t>(colour)];
        return c.red << 16 | c.green << 8 | c.blue;
      };
      init_extended_pair(attribute + 1, rgb(fg), rgb(bg));
    } else {
      init_extended_pair(attribute + 1, (fg & 8) + kvt8::kit::AnsiColourOf(fg),
                         kvt8::kit::AnsiColourOf(bg));
    }
  }
  refresh();  // ncurses's own start: not counted
  setup = written();
  Outputs outputs;
  for (const TextScreen& s : Screens()) {
    for (int row = 0; row < 25; ++row) {
      cchar_t cells[80];
      for (int column = 0; column < 80; ++column) {
        const std::uint8_t code = s.CharacterAt(row, column);
        int pair = (s.AttributeAt(row, column) & 0x7F) + 1;
        const wchar_t text[2] = {static_cast<wchar_t>(kvt8::kit::kCp437ToUnicode[code]), 0};
        setcchar(&cells[column], text, A_NORMAL, 0, &pair);
      }
      mvwadd_wchnstr(stdscr, row, 0, cells, 80);
    }
    refresh();
    outputs.push_back(written());
  }
  endwin();
  delscreen(screen);
  std::fclose(in);
  std::fclose(out);
  return outputs;
}

struct Terminal {
  const char* term;  // the terminal type ncurses draws for
  ColourMode mode;   // what kvt8 sends there
};
constexpr Terminal kTerminals[] = {
    {"xterm-256color", ColourMode::kStandard16},  // 16 colours
    {"xterm-direct", ColourMode::kTrueColour},    // 24-bit colour
    {"tmux-256color", ColourMode::kStandard16},   // inside tmux
    {"screen-256color", ColourMode::kStandard16},
};

void BytesAgainstNcurses(benchmark::State& state) {
  const Terminal& t = kTerminals[state.range(0)];
  const auto step = static_cast<std::size_t>(state.range(1));
  const bool true_colour = t.mode == ColourMode::kTrueColour;
  Outputs ours, theirs;
  std::string ncurses_setup;
  for (auto _ : state) {
    ours = Kvt8Output(t.mode, t.term);
    theirs = NcursesOutput(t.term, true_colour, ncurses_setup);
  }
  const std::size_t kvt8_bytes = ours[step].size(), ncurses_bytes = theirs[step].size();
  state.counters["kvt8_bytes"] = static_cast<double>(kvt8_bytes);
  state.counters["ncurses_bytes"] = static_cast<double>(ncurses_bytes);
  state.counters["ratio"] =
      ncurses_bytes == 0 ? 0.0
                         : static_cast<double>(kvt8_bytes) / static_cast<double>(ncurses_bytes);
  // kvt8 runs with autowrap off, as the host sets the terminal up.
  state.counters["kvt8_cells_wrong"] = WrongCells("\x1b[?7l", ours, true_colour)[step];
  state.counters["ncurses_cells_wrong"] = WrongCells(ncurses_setup, theirs, true_colour)[step];
  state.SetLabel(std::string(t.term) + ": " + kStepNames[step]);
}
BENCHMARK(BytesAgainstNcurses)
    ->ArgsProduct({{0, 1, 2, 3}, benchmark::CreateDenseRange(0, kvt8::bench::kSteps - 1, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
