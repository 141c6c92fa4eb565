// What the screen reader is told: the menu item under the bar, the lines that
// appear.
#include "frontends/web/model/screen_narrator.h"

#include <gtest/gtest.h>

#include <string>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/web/model/menu_colours.h"
#include "frontends/web/model/page_text.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "support/program_script.h"

namespace kvt8::web {
namespace {

using platform::scan::kDown;
using platform::scan::kEnter;
using platform::scan::kEsc;

class NarratedProgram : public ::testing::Test {
 protected:
  NarratedProgram()
      : pc_(host_),
        program_(pc_, data::Shipped(), no_card_),
        narrator_(MenuHighlightAttributes(data::Shipped().menu_tree)) {}

  // Runs the queued keys and returns what the narrator says about the screen now.
  std::string Run() {
    EXPECT_FALSE(testing::RunScripted(program_, started_)) << "the program ended";
    return Cp437AsUnicode(narrator_.Narrate(pc_.Screen()));
  }

  kvt8::testing::HeadlessHost host_;
  platform::Pc pc_;
  music::NoSoundCard no_card_;
  frame::Program program_;
  ScreenNarrator narrator_;
  bool started_ = false;
};

TEST_F(NarratedProgram, TheHighlightedItemIsToldEachTimeTheBarMoves) {
  EXPECT_EQ(Run(), "Editorials           \u25BA");
  host_.QueueKeyPress(kDown, true);
  EXPECT_EQ(Run(), "Interviews           \u25BA");
  // The submenu's first item, not the lines of its box.
  host_.QueueKeyPress(kEnter);
  EXPECT_EQ(Run(), "Talking With Nightjar \u25BA");
  host_.QueueKeyPress(kDown, true);
  EXPECT_EQ(Run(), "An Evening With Vex   \u25BA");
  // Back in the main menu, its bar is told again.
  host_.QueueKeyPress(kEsc);
  EXPECT_EQ(Run(), "Interviews           \u25BA");
  // Nothing changed, nothing to say.
  EXPECT_EQ(Run(), "");
}

TEST(ScreenNarrator, OnlyTheLineThatScrollsIntoAWindowIsTold) {
  auto put = [](screen::TextScreen& screen, int row, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      screen.WriteCell(screen::OffsetOf(row, static_cast<int>(i)),
                       static_cast<std::uint8_t>(text[i]), 0x07);
    }
  };
  screen::TextScreen before{};
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
    before.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, 0x07);
  screen::TextScreen after = before;
  // A header whose line counter moves on is not read out again.
  put(before, 0, "Title line   10:244");
  put(after, 0, "Title line   11:244");
  // Line n of the text is n + 10 copies of its own letter.
  const auto line = [](int n) {
    return std::string(static_cast<std::size_t>(n + 10), static_cast<char>('a' + n));
  };
  for (int row = 1; row < 24; ++row) {
    put(before, row, line(row));
    put(after, row, line(row + 1));
  }
  ScreenNarrator narrator({0x4F});
  narrator.Narrate(before);
  EXPECT_EQ(narrator.Narrate(after), line(24));
}

}  // namespace
}  // namespace kvt8::web
