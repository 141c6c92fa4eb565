// The viewer inside the real program with the shipped menus and data, on the
// headless PC: chosen from a submenu, scrolled, left, and the menus carry on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "music/music_player.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "support/program_script.h"
#include "viewer/viewer.h"
#include "viewer_test_support.h"

namespace kvt8::viewer {
namespace {

using std::chrono::milliseconds;

using platform::scan::kDown;
using platform::scan::kEnter;
using platform::scan::kEsc;
using platform::scan::kLeftShift;
using platform::scan::kM;
using platform::scan::kMinus;
using platform::scan::kRight;

// Article names are relative to the current directory: run in a scratch one.
class InScratchDirectory {
 public:
  explicit InScratchDirectory(const std::string& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InScratchDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// The headless host, keeping every screen the program showed.
class RecordingHost final : public kvt8::testing::HeadlessHost {
 public:
  const std::vector<screen::TextScreen>& Presented() const { return presented_; }

  void Present(const screen::TextScreen& screen) override {
    if (presented_.empty() || !(presented_.back() == screen)) presented_.push_back(screen);
    HeadlessHost::Present(screen);
  }

 private:
  std::vector<screen::TextScreen> presented_;
};

class ViewerInProgram : public ::testing::Test {
 protected:
  ViewerInProgram() : cwd_(dir_.Path("")) {
    // "Interviews", first article.
    dir_.Write("quorvel.016", testing::ArticleWithBody(60));
  }

  // Runs the program on until the script is used up.
  void RunScript() { kvt8::testing::RunScripted(program_, started_); }
  // Key presses spaced out in time, as typed: a key pressed while the menu is
  // busy opening the viewer must still reach the viewer, not the menu.
  void Press(std::uint8_t make, bool grey = false) {
    host_.QueueKeyPress(make, grey, milliseconds(100));
  }

  testing::ScratchDir dir_;
  InScratchDirectory cwd_;
  RecordingHost host_;
  platform::Pc pc_{host_};
  music::NoSoundCard no_card_;
  Viewer viewer_{pc_, data::Shipped()};
  frame::Program program_{pc_, data::Shipped(), no_card_, &viewer_};
  bool started_ = false;
};

TEST_F(ViewerInProgram, LeavingBringsBackTheOpenSubmenuAndTheMenuGoesOn) {
  Press(kDown, true);
  RunScript();
  const screen::TextScreen main_menu = pc_.Screen();
  Press(kEnter);  // opens "Interviews"
  RunScript();
  ASSERT_EQ(program_.Menus().Depth(), 1);
  const screen::TextScreen with_submenu = pc_.Screen();

  Press(kEnter);       // the article
  Press(kDown, true);  // in the viewer: one line down
  Press(kM);           // the music key does nothing here
  Press(kEsc);         // leaves the viewer only
  const std::size_t shown_before = host_.Presented().size();
  RunScript();
  // The viewer's last screen, before the menu came back: from the shipped frame
  // and layout, one line down.
  const auto& presented = host_.Presented();
  ASSERT_GE(presented.size(), shown_before + 2);
  const screen::TextScreen& viewer = presented[presented.size() - 2];
  EXPECT_EQ(testing::RowText(viewer, 2, 0, 7), "line 1 ");
  EXPECT_EQ(testing::RowText(viewer, 0, 13, 10), "Test Title");
  EXPECT_EQ(testing::RowText(viewer, 0, 68, 5), "    1");
  EXPECT_EQ(testing::RowText(viewer, 0, 74, 5), "59   ");
  EXPECT_TRUE(pc_.Screen() == with_submenu);
  EXPECT_EQ(program_.Menus().Depth(), 1);
  EXPECT_EQ(pc_.KeyboardVector(), &pc_.Bios());
  EXPECT_EQ(host_.BorderHistory(), (std::vector<std::uint8_t>{0x0F, 0x00, 0x00}));

  Press(kEsc);  // now the menu closes the submenu
  RunScript();
  EXPECT_EQ(program_.Menus().Depth(), 0);
  EXPECT_TRUE(pc_.Screen() == main_menu);
}

TEST_F(ViewerInProgram, AMissingArticleLeavesTheMenuAsItWas) {
  std::filesystem::remove(dir_.Path("quorvel.016"));
  RunScript();
  Press(kDown, true);
  Press(kEnter);
  RunScript();
  const screen::TextScreen with_submenu = pc_.Screen();
  Press(kEnter);       // the missing article
  Press(kDown, true);  // handled by the menu: the bar moves to the second article
  RunScript();
  EXPECT_EQ(program_.Menus().State().selected, 1);
  EXPECT_FALSE(pc_.Screen() == with_submenu);
  EXPECT_EQ(host_.BorderHistory(), (std::vector<std::uint8_t>{0x00}));
}

// A modifier's make or break that the viewer takes never reaches the BIOS; once
// the menu has the keyboard back, the BIOS's Shift is what the key does now.
TEST_F(ViewerInProgram, ShiftChangedInTheViewerIsRightInTheMenuAfterwards) {
  Press(kDown, true);
  Press(kEnter);  // opens "Interviews"
  RunScript();
  const auto& music = program_.Music();
  const std::uint8_t attenuation = music.Attenuation();

  // Shift-Right opens the article; Shift is let go in the viewer; Esc leaves.
  host_.QueueBytes({kLeftShift}, milliseconds(100));
  Press(kRight, true);
  host_.QueueBytes({platform::scan::BreakOf(kLeftShift)}, milliseconds(100));
  Press(kEsc);
  RunScript();
  ASSERT_EQ(pc_.KeyboardVector(), &pc_.Bios());
  EXPECT_FALSE(pc_.Bios().Shifts().shift);
  Press(kMinus);  // minus, not underscore: quieter
  RunScript();
  EXPECT_EQ(music.Attenuation(), attenuation + 1);

  // Shift pressed in the viewer and still held on leaving: the menu sees it held.
  Press(kRight, true);
  host_.QueueBytes({kLeftShift}, milliseconds(100));
  Press(kEsc);
  RunScript();
  EXPECT_TRUE(pc_.Bios().Shifts().shift);
  Press(kMinus);  // underscore: nothing
  RunScript();
  EXPECT_EQ(music.Attenuation(), attenuation + 1);
  host_.QueueBytes({platform::scan::BreakOf(kLeftShift)}, milliseconds(100));
  Press(kMinus);
  RunScript();
  EXPECT_EQ(music.Attenuation(), attenuation + 2);
}

}  // namespace
}  // namespace kvt8::viewer
