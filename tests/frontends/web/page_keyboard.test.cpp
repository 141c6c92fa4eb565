// The page's key events as the keyboard's byte stream, with a keyboard's bounded
// buffer.
#include "frontends/web/model/page_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvt8::web {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Take(PageKeyboard& keyboard) {
  Bytes out;
  keyboard.TakeBatch(out);
  return out;
}

Bytes TakeAll(PageKeyboard& keyboard) {
  Bytes all;
  while (keyboard.HasBytes()) {
    const Bytes batch = Take(keyboard);
    all.insert(all.end(), batch.begin(), batch.end());
  }
  return all;
}

TEST(PageKeyboard, APressEachRepeatAndTheReleaseAreMakesAndABreak) {
  PageKeyboard keyboard;
  keyboard.Press("ArrowDown", false);
  keyboard.Press("ArrowDown", true);
  keyboard.Press("ArrowDown", true);
  keyboard.Release("ArrowDown");
  EXPECT_EQ(TakeAll(keyboard), (Bytes{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0xD0}));
  EXPECT_FALSE(keyboard.IsDown("ArrowDown"));
}

TEST(PageKeyboard, ABatchEndsBeforeTheReleaseOfAKeyPressedInIt) {
  PageKeyboard keyboard;
  keyboard.Press("ShiftLeft", false);
  keyboard.Press("ArrowDown", false);
  keyboard.Release("ArrowDown");
  keyboard.Release("ShiftLeft");
  // The program must see grey Down held before it sees it let go.
  EXPECT_EQ(Take(keyboard), (Bytes{0x2A, 0xE0, 0x50}));
  EXPECT_EQ(Take(keyboard), (Bytes{0xE0, 0xD0, 0xAA}));
  EXPECT_FALSE(keyboard.HasBytes());
}

TEST(PageKeyboard, KeysNotSeenGoingDownAndKeysNoPcHasSendNothing) {
  PageKeyboard keyboard;
  keyboard.Press("KeyA", true);  // held since before the page had the focus
  keyboard.Release("KeyB");      // pressed elsewhere
  EXPECT_FALSE(keyboard.Press("MetaLeft", false));
  keyboard.Release("MetaLeft");
  EXPECT_FALSE(keyboard.HasBytes());
  // A second press without a release between counts as a repeat.
  keyboard.Press("KeyA", false);
  keyboard.Press("KeyA", false);
  keyboard.Release("KeyA");
  EXPECT_EQ(TakeAll(keyboard), (Bytes{0x1E, 0x1E, 0x9E}));
}

TEST(PageKeyboard, AWithheldKeySendsNothingUntilItsReleaseWhichIsSwallowedToo) {
  PageKeyboard keyboard;
  keyboard.Press("AltLeft", false);
  keyboard.Withhold("Enter");  // Alt-Enter: the page's fullscreen switch
  keyboard.Press("Enter", true);
  keyboard.Release("Enter");
  keyboard.Release("AltLeft");
  EXPECT_EQ(TakeAll(keyboard), (Bytes{0x38, 0xB8}));
  keyboard.Press("Enter", false);  // the next press is the reader's again
  EXPECT_EQ(TakeAll(keyboard), (Bytes{0x1C}));
}

TEST(PageKeyboard, LosingTheKeyboardReleasesEveryHeldKeyLastPressedFirst) {
  PageKeyboard keyboard;
  keyboard.Press("ControlLeft", false);
  keyboard.Press("ArrowUp", false);
  keyboard.Press("Numpad2", false);
  TakeAll(keyboard);
  keyboard.ReleaseAll();
  EXPECT_EQ(TakeAll(keyboard), (Bytes{0xD0, 0xE0, 0xC8, 0x9D}));
  EXPECT_FALSE(keyboard.IsDown("ControlLeft"));
  keyboard.ReleaseAll();
  EXPECT_FALSE(keyboard.HasBytes());
}

TEST(PageKeyboard, AFullBufferDropsNewMakesButNeverABreak) {
  PageKeyboard keyboard;
  keyboard.Press("ArrowDown", false);
  for (int i = 0; i < 40; ++i) keyboard.Press("ArrowDown", true);
  EXPECT_EQ(keyboard.QueuedBytes(), PageKeyboard::kQueueBytes);
  keyboard.Press("KeyM", false);  // no room: dropped, but the key is down
  EXPECT_TRUE(keyboard.IsDown("KeyM"));
  keyboard.Release("ArrowDown");
  keyboard.Release("KeyM");
  const Bytes all = TakeAll(keyboard);
  ASSERT_EQ(all.size(), PageKeyboard::kQueueBytes + 3);
  EXPECT_EQ((Bytes(all.end() - 3, all.end())), (Bytes{0xE0, 0xD0, 0xB2}));
  // Once the program has taken the bytes there is room again.
  keyboard.Press("KeyM", false);
  EXPECT_EQ(TakeAll(keyboard), (Bytes{0x32}));
}

}  // namespace
}  // namespace kvt8::web
