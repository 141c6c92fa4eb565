// The real program on the headless PC with the shipped data, driven by scripted
// key strokes: the menus, the exit chain and the exit sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "platform/pc_keys.h"
#include "screen/screen_ops.h"
#include "support/headless_host.h"
#include "support/program_script.h"

namespace kvt8::frame {
namespace {

using screen::OffsetOf;
using screen::TextScreen;
using std::chrono::duration;
using std::chrono::milliseconds;
using testing::HeadlessHost;

// Scan codes of the keys the tests press.
using platform::scan::BreakOf;
using platform::scan::kAlt;
using platform::scan::kDown;
using platform::scan::kEnter;
using platform::scan::kEquals;
using platform::scan::kEsc;
using platform::scan::kF1;
using platform::scan::kLeft;
using platform::scan::kLeftShift;
using platform::scan::kMinus;
using platform::scan::kQ;
using platform::scan::kRight;
using platform::scan::kUp;
using platform::scan::kX;

class ProgramSession : public ::testing::Test {
 protected:
  ProgramSession() : pc_(host_), program_(pc_, data::Shipped(), no_card_) {}

  void Press(std::uint8_t make, bool grey = false) { host_.QueueKeyPress(make, grey); }
  void PressAlt(std::uint8_t make) { host_.QueueBytes({kAlt, make, BreakOf(make), BreakOf(kAlt)}); }

  // Runs the program on until the script is used up; it must not end.
  void RunScript() {
    if (const auto code = testing::RunScripted(program_, started_)) {
      ADD_FAILURE() << "the program ended with " << *code;
    }
  }
  // Runs the script, which must end the program; returns the exit code.
  int RunToExit() {
    const auto code = testing::RunScripted(program_, started_);
    if (!code) ADD_FAILURE() << "the program did not end";
    return code.value_or(-1);
  }

  const TextScreen& Screen() const { return pc_.Screen(); }
  int BarRow() { return program_.Menus().State().bar_offset / 160; }

  // The exit sequence's visible result: the logo alone, then the credits.
  void ExpectExitSequence(duration<double> pause_from) {
    const auto& image = data::Shipped().main_screen_image;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), host_.ShownAtLastModeSet().bytes.begin()));
    const auto& text = data::Shipped().exit_text;
    EXPECT_EQ(host_.StandardOutput(), std::vector<std::uint8_t>(text.begin(), text.end() - 1));
    const double pause_s = duration<double>(host_.LastModeSetAt()).count() - pause_from.count();
    // 64 to 65 periods of the standard 18.2 Hz tick with no sound card.
    EXPECT_GE(pause_s, 64 * 65536.0 / 1193180.0);
    EXPECT_LE(pause_s, 65 * 65536.0 / 1193180.0 + 1e-6);
    EXPECT_EQ(host_.ModeSets(), 2);
    for (std::size_t i = 0; i < screen::kScreenBytes; i += 2) {
      ASSERT_EQ(Screen()[i], 0x20);
      ASSERT_EQ(Screen()[i + 1], 0x07);
    }
  }

  HeadlessHost host_;
  platform::Pc pc_;
  music::NoSoundCard no_card_;
  Program program_;
  bool started_ = false;
};

TEST_F(ProgramSession, StartsWithTheLogoAndTheMainMenuHighlightedOnItsFirstItem) {
  RunScript();
  EXPECT_TRUE(host_.CursorHidden());
  // Cyan box of 26 x 9 with a yellow frame, over the picture's top-left corner.
  EXPECT_EQ(Screen().CharacterAt(0, 0), 0xDA);
  EXPECT_EQ(Screen().CharacterAt(8, 25), 0xD9);
  EXPECT_EQ(Screen().AttributeAt(0, 0), 0x3E);
  EXPECT_EQ(Screen().AttributeAt(1, 1), 0x3B);
  for (int col = 2; col <= 23; ++col) EXPECT_EQ(Screen().AttributeAt(1, col), 0x4F) << col;
  EXPECT_EQ(Screen().AttributeAt(1, 24), 0x3B);
  EXPECT_EQ(Screen().CharacterAt(1, 2), 'E');
  EXPECT_EQ(Screen().CharacterAt(1, 23), 0x10);
  // Outside the box the picture shows as it is.
  const auto& image = data::Shipped().main_screen_image;
  for (int row = 0; row < 25; ++row) {
    for (int col = (row <= 8 ? 26 : 0); col < 80; ++col) {
      ASSERT_EQ(Screen().CharacterAt(row, col), image[OffsetOf(row, col)]) << row << "," << col;
    }
  }
  EXPECT_EQ(host_.Shown(), Screen());
}

TEST_F(ProgramSession, UpAndDownWrapAround) {
  RunScript();
  Press(kUp, true);
  RunScript();
  EXPECT_EQ(program_.Menus().State().selected, 6);  // "Exit to DOS"
  EXPECT_EQ(BarRow(), 7);
  EXPECT_EQ(Screen().AttributeAt(1, 2), 0x3B);
  Press(kDown);  // keypad Down acts the same
  RunScript();
  EXPECT_EQ(program_.Menus().State().selected, 0);
  for (int col = 2; col <= 23; ++col) {
    EXPECT_EQ(Screen().AttributeAt(1, col), 0x4F);
    EXPECT_EQ(Screen().AttributeAt(7, col), 0x3B);
  }
}

TEST_F(ProgramSession, EverySubmenuOpensWithItsFirstItemAndClosesToTheExactCells) {
  RunScript();
  for (int item = 0; item < 7; ++item) {
    const TextScreen before = Screen();
    Press(item % 2 ? kRight : kEnter, true);
    RunScript();
    ASSERT_EQ(program_.Menus().Depth(), 1) << item;
    EXPECT_EQ(program_.Menus().State().selected, 0);
    EXPECT_EQ(program_.Menus().State().box_offset, OffsetOf(1, 29));
    // The parent's bar stays shown.
    EXPECT_EQ(Screen().AttributeAt(1 + item, 2), 0x4F);
    // Move in the submenu, close it, open it again: back on its first item.
    Press(kDown, true);
    Press(item % 2 ? kLeft : kEsc, item % 2 == 1);
    Press(kEnter);
    RunScript();
    EXPECT_EQ(program_.Menus().State().selected, 0);
    Press(kEsc);
    RunScript();
    EXPECT_EQ(Screen(), before) << item;
    EXPECT_EQ(program_.Menus().Depth(), 0);
    EXPECT_EQ(program_.Menus().State().selected, item);
    Press(kDown, true);
    RunScript();
  }
}

TEST_F(ProgramSession, TheExitChainCascadesToTheLastColumnAndEscGoesBackOneLevel) {
  Press(kUp, true);
  RunScript();
  const TextScreen main_only = Screen();
  Press(kEnter);
  RunScript();
  const TextScreen one_open = Screen();
  Press(kEnter);
  Press(kEnter);
  RunScript();
  ASSERT_EQ(program_.Menus().Depth(), 3);
  // Boxes: rows 1-3 columns 29-45, rows 2-4 columns 49-59, rows 3-5 columns 63-79.
  EXPECT_EQ(Screen().CharacterAt(1, 29), 0xDA);
  EXPECT_EQ(Screen().CharacterAt(3, 45), 0xD9);
  EXPECT_EQ(Screen().CharacterAt(2, 49), 0xDA);
  EXPECT_EQ(Screen().CharacterAt(4, 59), 0xD9);
  EXPECT_EQ(Screen().CharacterAt(3, 63), 0xDA);
  EXPECT_EQ(Screen().CharacterAt(5, 79), 0xD9);
  EXPECT_EQ(Screen().CharacterAt(4, 65), 'P');
  EXPECT_EQ(Screen().AttributeAt(4, 65), 0x4F);
  Press(kEsc);
  Press(kEsc);
  RunScript();
  EXPECT_EQ(Screen(), one_open);
  Press(kEsc);
  Press(kEsc);  // on the main menu: nothing
  Press(kF1);   // not a key the reader knows
  // Shift-equals, Shift-minus.
  host_.QueueBytes(
      {kLeftShift, kEquals, BreakOf(kEquals), kMinus, BreakOf(kMinus), BreakOf(kLeftShift)});
  RunScript();
  EXPECT_EQ(Screen(), main_only);
  EXPECT_EQ(program_.Menus().State().selected, 6);
}

TEST_F(ProgramSession, UpAndDownWrapInsideASubmenuAndRightLeavesFromTheLastConfirmation) {
  RunScript();
  Press(kDown, true);
  Press(kDown, true);
  Press(kEnter);  // "General Articles": four articles
  Press(kUp, true);
  RunScript();
  EXPECT_EQ(program_.Menus().State().selected, 3);
  Press(kDown, true);
  RunScript();
  EXPECT_EQ(program_.Menus().State().selected, 0);
  Press(kEsc);
  Press(kUp, true);
  Press(kUp, true);
  Press(kUp, true);  // "Exit to DOS"
  for (int i = 0; i < 4; ++i) Press(kRight, true);
  EXPECT_EQ(RunToExit(), 0);
  EXPECT_EQ(host_.ModeSets(), 2);
}

TEST_F(ProgramSession, FourEntersFromExitToDosEndTheProgram) {
  RunScript();
  Press(kUp, true);
  for (int i = 0; i < 4; ++i) Press(kEnter);
  const auto last_key_at = milliseconds(0);
  EXPECT_EQ(RunToExit(), 0);
  ExpectExitSequence(last_key_at);
}

TEST_F(ProgramSession, AltXWithThreeSubmenusOpenShowsTheLogoAloneThenTheCredits) {
  RunScript();
  Press(kUp, true);
  for (int i = 0; i < 3; ++i) Press(kEnter);
  RunScript();
  ASSERT_EQ(program_.Menus().Depth(), 3);
  host_.AdvanceClock(milliseconds(1000));
  const auto pressed_at = host_.Now();
  PressAlt(kX);
  EXPECT_EQ(RunToExit(), 0);
  ExpectExitSequence(pressed_at);
}

TEST_F(ProgramSession, ThePauseCountsSixtyFiveTicksAcrossMidnight) {
  RunScript();
  pc_.SetTickCount(platform::kTicksPerDay - 20);
  const auto pressed_at = host_.Now();
  PressAlt(kQ);
  EXPECT_EQ(RunToExit(), 0);
  ExpectExitSequence(pressed_at);
  EXPECT_EQ(pc_.TickCount(), 65u - 20u);
}

}  // namespace
}  // namespace kvt8::frame
