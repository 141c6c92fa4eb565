// The peer of kvt8's start-up benchmark: an ncurses program that draws one of the
// reader's screens (a 4,000-byte file of code page 437 cells, the first argument)
// in its colours, then waits for a key. It reads the screen from a file rather
// than building it, which costs it a few microseconds more than a program with the
// screen compiled in. Only C functions, so that it loads what an ncurses program in
// C loads.
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cwchar>

#include "frontends/kit/cp437.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// The PC's colour numbers in ANSI's order.
constexpr short kAnsiOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short PairOf(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  return static_cast<short>(1 + foreground + 16 * background);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint8_t cells[kRows * kColumns * 2];
  const int fd = argc > 1 ? ::open(argv[1], O_RDONLY) : -1;
  if (fd < 0 || ::read(fd, cells, sizeof cells) != static_cast<ssize_t>(sizeof cells)) return 2;
  ::close(fd);
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  curs_set(0);
  start_color();
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const short ansi = static_cast<short>(kAnsiOfPc[foreground & 7] + (foreground & 8));
      init_pair(static_cast<short>(1 + foreground + 16 * background), ansi, kAnsiOfPc[background]);
    }
  }
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::uint8_t* cell = cells + 2 * (row * kColumns + column);
      const wchar_t glyph[2] = {static_cast<wchar_t>(kvt8::kit::kCp437ToUnicode[cell[0]]), 0};
      cchar_t drawn;
      setcchar(&drawn, glyph, A_NORMAL, PairOf(cell[1]), nullptr);
      mvadd_wch(row, column, &drawn);
    }
  }
  refresh();
  getch();
  endwin();
  return 0;
}
