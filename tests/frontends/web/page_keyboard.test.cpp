// The page's keys through the kit's key feed (whose rule kit/key_feed.test.cpp
// holds), by KeyboardEvent.code: the codes reach the PC's bytes, and the page's
// own Alt-Enter is let go with everything else when the page loses the keyboard.
#include "frontends/web/model/page_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvt8::web {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> TakeAll(PageKeyboard& keyboard) {
  std::vector<Bytes> batches;
  while (keyboard.HasBytes()) {
    Bytes batch;
    keyboard.TakeBatch(batch);
    batches.push_back(batch);
  }
  return batches;
}

TEST(PageKeyboard, CodesBecomeThePcKeyboardsBytes) {
  PageKeyboard keyboard;
  keyboard.Press("ShiftLeft");
  keyboard.Press("ArrowDown");
  keyboard.Press("ArrowDown");  // the browser's repeat
  keyboard.Press("MetaLeft");   // no PC has it
  keyboard.Release("MetaLeft");
  keyboard.Release("ArrowDown");
  keyboard.Release("ShiftLeft");
  keyboard.Press("Pause");
  keyboard.Release("Pause");
  EXPECT_EQ(TakeAll(keyboard),
            (std::vector<Bytes>{{0x2A, 0xE0, 0x50, 0xE0, 0x50},
                                {0xE0, 0xD0, 0xAA, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}}));
  EXPECT_FALSE(keyboard.IsDown("Pause"));
}

// Alt-Enter switches the page's fullscreen, which may take the keyboard away while
// Enter is still down: its release then never reaches the page, and the next
// press of Enter must be the reader's.
TEST(PageKeyboard, LosingTheKeyboardDuringAltEnterForgetsTheKeptEnter) {
  PageKeyboard keyboard;
  keyboard.Press("AltLeft");
  keyboard.Withhold("Enter");
  keyboard.Press("Enter");  // its repeat
  keyboard.ReleaseAll();
  EXPECT_EQ(TakeAll(keyboard), (std::vector<Bytes>{{0x38}, {0xB8}}));
  keyboard.Press("Enter");
  EXPECT_EQ(TakeAll(keyboard), (std::vector<Bytes>{{0x1C}}));
}

}  // namespace
}  // namespace kvt8::web
