// The screen after the program hands the display back: the credits as DOS prints
// them.
#include "frontends/web/model/dos_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/shipped_data.h"

namespace kvt8::web {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Row(const DosConsole& console, int row) {
  std::string text;
  for (int column = 0; column < screen::kColumns; ++column) {
    text += static_cast<char>(console.Screen().CharacterAt(row, column));
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DosConsole, ControlCodesMoveTheCursorAsDosDoes) {
  DosConsole console;
  console.Clear();
  console.Print(Bytes("ab\rc\n\td\x08\x08x\x07"));
  EXPECT_EQ(Row(console, 0), "cb");
  // LF keeps the column; the tab goes on to column 8, where d goes; two
  // backspaces, then x over the blank before d; the bell prints nothing.
  EXPECT_EQ(Row(console, 1), "       xd");
  EXPECT_EQ(console.Cursor(), (CursorPosition{1, 8}));
  EXPECT_EQ(console.Screen().AttributeAt(1, 7), 0x07);
}

TEST(DosConsole, ARowWrapsAtColumn80AndTheScreenScrollsAtTheBottom) {
  DosConsole console;
  console.Clear();
  console.Print(Bytes("first\r\n"));
  for (int row = 1; row < 25; ++row)
    console.Print(Bytes(std::string(80, static_cast<char>('a' + row % 26))));
  // 24 full rows wrapped the cursor below the last one: the screen moved up.
  EXPECT_EQ(Row(console, 0), std::string(80, 'b'));
  EXPECT_EQ(Row(console, 23), std::string(80, static_cast<char>('a' + 24 % 26)));
  EXPECT_EQ(Row(console, 24), "");
  EXPECT_EQ(console.Cursor(), (CursorPosition{24, 0}));
}

TEST(DosConsole, TheShippedCreditsFillTheScreenFromItsTopRow) {
  DosConsole console;
  console.Clear();
  const auto text = data::Shipped().exit_text;
  console.Print(text.first(text.size() - 1));  // without the "$"
  const std::string last = Row(console, console.Cursor().row);
  EXPECT_NE(last.find("a Quorvel production"), std::string::npos) << last;
  EXPECT_EQ(console.Cursor().column, static_cast<int>(last.size()));
}

}  // namespace
}  // namespace kvt8::web
