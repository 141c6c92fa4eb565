/*
 * Keeps a text screen and a cursor and plays a byte stream onto them. Print sorts control codes
 * from characters; characters go through Put, which calls LineFeed when a row is full, and
 * LineFeed scrolls at the bottom. Put writes no attribute, so Clear has to come before the first
 * Print for the cells to have theirs.
 */
#include "frontends/web/model/dos_console.h"

#include <algorithm>

namespace kvt8::web {
namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kNormalAttribute = 0x07;
constexpr std::uint8_t kBell = 0x07, kBackspace = 0x08, kTab = 0x09, kLineFeed = 0x0A,
                       kCarriageReturn = 0x0D;
constexpr int kTabStop = 8;

}  // namespace

void DosConsole::Clear() {
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      screen_.WriteCell(screen::OffsetOf(row, column), kBlank, kNormalAttribute);
    }
  }
  cursor_ = {};
}

void DosConsole::Print(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    switch (byte) {
      case kBell:
        break;
      case kBackspace:
        // Only moves the cursor: the character stays, and column 0 does not go back to the row
        // above.
        cursor_.column = std::max(cursor_.column - 1, 0);
        break;
      case kTab:
        // Puts at least one blank, so a tab at column 8 goes on to 16, and one at column 5 writes
        // three. From column 72 the eighth blank wraps to column 0, which also ends the loop.
        do Put(kBlank);
        while (cursor_.column % kTabStop != 0);
        break;
      case kLineFeed:
        LineFeed();
        break;
      case kCarriageReturn:
        cursor_.column = 0;
        break;
      default:
        Put(byte);
    }
  }
}

void DosConsole::Put(std::uint8_t character) {
  screen_[screen::OffsetOf(cursor_.row, cursor_.column)] = character;
  if (++cursor_.column == screen::kColumns) {
    cursor_.column = 0;
    LineFeed();
  }
}

void DosConsole::LineFeed() {
  if (cursor_.row + 1 < screen::kRows) {
    ++cursor_.row;
    return;
  }
  // On the last row the cursor stays and the cells move up one row instead. Copying forwards suits
  // the overlap, as the target begins before the source.
  auto& cells = screen_.bytes;
  std::copy(cells.begin() + screen::kRowBytes, cells.end(), cells.begin());
  for (int column = 0; column < screen::kColumns; ++column) {
    screen_.WriteCell(screen::OffsetOf(screen::kRows - 1, column), kBlank, kNormalAttribute);
  }
}

}  // namespace kvt8::web
