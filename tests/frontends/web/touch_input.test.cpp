// Touch on the page's picture, through the page's keyboard, driving the real program
// with the shipped menus and articles: taps open what they land on, swipes scroll an
// article as a held grey key does, a flick pages.
#include "frontends/web/model/touch_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/web/model/menu_taps.h"
#include "support/headless_host.h"
#include "support/program_script.h"
#include "viewer/viewer.h"

namespace kvt8::web {
namespace {

using std::chrono::milliseconds;

// The text area at one canvas pixel per text pixel (9x16 cells), one device pixel
// to a CSS pixel.
constexpr double kCellWidth = 9, kRowHeight = 16;

// The page's host as far as input goes: while the program waits, the touches due by
// then happen (each a step at its time on the virtual clock), and the keys they press
// reach the program as the web host hands them over, a batch of the page's keyboard
// at a time, a tap's keys fed in one by one.
class TouchHost final : public kvt8::testing::HeadlessHost {
 public:
  TouchHost(TouchInput& touch, PageKeyboard& keyboard) : touch_(touch), keyboard_(keyboard) {}

  void At(double at_ms, std::function<void()> step) { steps_.push_back({at_ms, std::move(step)}); }

  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override {
    for (;;) {
      touch_.Feed(Shown());
      if (keyboard_.HasBytes()) {
        std::vector<std::uint8_t> batch;
        keyboard_.TakeBatch(batch);
        for (const std::uint8_t byte : batch) sink.DeliverScanCode(byte);
        return true;
      }
      const std::optional<platform::Nanoseconds> next =
          steps_.empty() ? std::nullopt
                         : std::optional(std::chrono::duration_cast<platform::Nanoseconds>(
                               std::chrono::duration<double, std::milli>(steps_.front().at_ms)));
      if (deadline && (!next || *deadline < *next)) {
        if (*deadline > Now()) AdvanceClock(*deadline - Now());
        return false;
      }
      if (!next) throw kvt8::testing::ScriptExhausted();
      if (*next > Now()) AdvanceClock(*next - Now());
      const std::function<void()> step = std::move(steps_.front().step);
      steps_.pop_front();
      step();
    }
  }

 private:
  struct Step {
    double at_ms;
    std::function<void()> step;
  };
  TouchInput& touch_;
  PageKeyboard& keyboard_;
  std::deque<Step> steps_;
};

class TouchedProgram : public ::testing::Test {
 protected:
  TouchedProgram() : previous_dir_(std::filesystem::current_path()) {
    std::filesystem::current_path(KVT8_SOURCE_DIR "/magazine");
    touch_.Placed({0, 0, vga::kTextWidth, vga::kTextHeight}, 1);
  }
  ~TouchedProgram() override { std::filesystem::current_path(previous_dir_); }

  // Runs the program through every step; the exit code if it ended.
  std::optional<int> Run() { return kvt8::testing::RunScripted(program_, started_); }

  // A tap in the middle of a cell at `at_ms`, the finger lifted 80 ms later a little
  // off where it touched.
  void TapCell(int row, int column, double at_ms) {
    const double x = (column + 0.5) * kCellWidth, y = (row + 0.5) * kRowHeight;
    host_.At(at_ms, [=, this] { touch_.PointerDown(x, y, at_ms, host_.Shown()); });
    host_.At(at_ms + 80, [=, this] { touch_.PointerUp(x + 2, y + 1, at_ms + 80); });
  }

  // A finger down at text row `from_row` at `start_ms`, moved in even steps (one
  // every 16 ms) to `to_row` over `duration_ms`, and lifted there at once.
  void Swipe(double from_row, double to_row, double duration_ms, double start_ms) {
    const double x = 300;
    host_.At(start_ms,
             [=, this] { touch_.PointerDown(x, from_row * kRowHeight, start_ms, host_.Shown()); });
    const int steps = std::max(2, static_cast<int>(duration_ms / 16));
    for (int step = 1; step <= steps; ++step) {
      const double at_ms = start_ms + duration_ms * step / steps;
      const double y = (from_row + (to_row - from_row) * step / steps) * kRowHeight;
      host_.At(at_ms, [=, this] { touch_.PointerMove(x, y, at_ms); });
    }
    host_.At(start_ms + duration_ms,
             [=, this] { touch_.PointerUp(x, to_row * kRowHeight, start_ms + duration_ms); });
  }

  // Notes the viewer's top line (its current-line counter) at `at_ms`.
  void NoteTopLine(double at_ms) {
    host_.At(at_ms, [this] { top_lines_.push_back(std::stoi(RowText(0, 68, 5))); });
  }

  std::string RowText(int row, int column, int count) const {
    std::string text;
    for (int c = column; c < column + count; ++c) {
      text += static_cast<char>(host_.Shown().CharacterAt(row, c));
    }
    return text;
  }
  std::vector<OpenMenu> Open() const {
    return FindOpenMenus(menu::MenuTree(data::Shipped().menu_tree), host_.Shown());
  }

  // Opens "Talking With Nightjar", a long article, by two taps in a row: the second
  // is taken before the program has seen the first, and acts on the box it opened.
  void OpenLongArticle() {
    TapCell(2, 5, 0);    // "Interviews"
    TapCell(2, 35, 20);  // its first article
  }

  std::filesystem::path previous_dir_;
  PageKeyboard keyboard_;
  TouchInput touch_{data::Shipped().menu_tree, keyboard_};
  TouchHost host_{touch_, keyboard_};
  platform::Pc pc_{host_};
  music::NoSoundCard no_card_;
  viewer::Viewer viewer_{pc_, data::Shipped()};
  frame::Program program_{pc_, data::Shipped(), no_card_, &viewer_};
  bool started_ = false;
  std::vector<int> top_lines_;
};

TEST_F(TouchedProgram, TapsOpenASectionAndAnArticle) {
  OpenLongArticle();
  EXPECT_FALSE(Run());
  EXPECT_EQ(RowText(0, 13, 21), "Talking With Nightjar");
}

TEST_F(TouchedProgram, ATapOfManyKeysLosesNoneToTheKeyboardsBuffer) {
  TapCell(4, 5, 0);    // "Technical Articles": nine
  TapCell(6, 35, 20);  // its fifth, four Downs away (16 bytes with their releases)
  EXPECT_FALSE(Run());
  EXPECT_EQ(RowText(0, 13, 20), "Mode 13h Fire Effect");
}

TEST_F(TouchedProgram, ADraggedOrCancelledTouchOnTheMenusIsNoTap) {
  const double x = 5 * kCellWidth, y = 3.5 * kRowHeight;
  host_.At(0, [=, this] { touch_.PointerDown(x, y, 0, host_.Shown()); });
  host_.At(40, [=, this] { touch_.PointerMove(x + 12, y, 40); });
  host_.At(80, [=, this] { touch_.PointerUp(x + 12, y, 80); });
  // A second finger came: the browser's pinch.
  host_.At(100, [=, this] { touch_.PointerDown(x, y, 100, host_.Shown()); });
  host_.At(120, [this] { touch_.PointerCancel(); });
  EXPECT_FALSE(Run());
  EXPECT_EQ(Open(), (std::vector<OpenMenu>{{0, 0, 26, 9, 7, 0}}));
}

TEST_F(TouchedProgram, ATapOutsideTheBoxesClosesTheInnermost) {
  TapCell(3, 5, 0);  // "General Articles"
  host_.At(50, [this] { EXPECT_EQ(Open().size(), 2u); });
  TapCell(20, 60, 100);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Open(), (std::vector<OpenMenu>{{0, 0, 26, 9, 7, 2}}));
}

TEST_F(TouchedProgram, TheExitChainByTapsEndsTheReader) {
  TapCell(7, 5, 0);     // "Exit to DOS"
  TapCell(2, 33, 200);  // "Really Exit"
  TapCell(3, 52, 400);  // "EXIT!"
  TapCell(4, 66, 600);  // "PLEASE!!@#$"
  EXPECT_EQ(Run(), 0);
}

// Swipes in an article: a line for every text row the finger travels, the key let go
// when the finger lifts, a quick flick a page (20 lines) on top.
TEST_F(TouchedProgram, SwipesScrollLineByLineAndAFlickPages) {
  OpenLongArticle();
  struct Case {
    double from_row, to_row, duration_ms;
    int lines;  // down the article
  };
  const Case cases[] = {
      {20, 15, 500, 5},    // finger up five rows: five lines on
      {10, 13, 400, -3},   // down three: back three
      {20, 16.5, 48, 23},  // a flick up: three rows' lines, then PgDn
      {5, 8.5, 48, -23},   // a flick down
  };
  double now_ms = 1000;
  NoteTopLine(now_ms - 10);
  for (const Case& c : cases) {
    Swipe(c.from_row, c.to_row, c.duration_ms, now_ms);
    host_.At(now_ms + c.duration_ms + 1, [this] {
      EXPECT_FALSE(keyboard_.IsDown("ArrowDown") || keyboard_.IsDown("ArrowUp"));
    });
    now_ms += 1000;
    NoteTopLine(now_ms - 10);
  }
  EXPECT_FALSE(Run());
  ASSERT_EQ(top_lines_.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(top_lines_[i + 1] - top_lines_[i], cases[i].lines)
        << cases[i].from_row << " to " << cases[i].to_row;
  }
}

TEST_F(TouchedProgram, AHeldSwipeKeyIsLetGoWhenTheFingerStops) {
  OpenLongArticle();
  const double x = 300, y = 200;
  host_.At(1000, [=, this] { touch_.PointerDown(x, y, 1000, host_.Shown()); });
  host_.At(1050, [=, this] { touch_.PointerMove(x, y - kRowHeight, 1050); });
  host_.At(1100, [=, this] { touch_.PointerMove(x, y - 2 * kRowHeight, 1100); });
  host_.At(1100 + TouchInput::kStillMs / 2, [this] {
    touch_.Still(1100 + TouchInput::kStillMs / 2);
    EXPECT_TRUE(keyboard_.IsDown("ArrowDown"));
  });
  host_.At(1100 + TouchInput::kStillMs, [this] {
    touch_.Still(1100 + TouchInput::kStillMs);
    EXPECT_FALSE(keyboard_.IsDown("ArrowDown"));
  });
  NoteTopLine(1500);
  // Moving on presses it again; the lift lets it go without a flick.
  host_.At(2000, [=, this] {
    touch_.PointerMove(x, y - 3 * kRowHeight, 2000);
    EXPECT_TRUE(keyboard_.IsDown("ArrowDown"));
  });
  host_.At(2300, [=, this] { touch_.PointerUp(x, y - 3 * kRowHeight, 2300); });
  NoteTopLine(2500);
  // A tap in an article does nothing.
  TapCell(12, 40, 3000);
  NoteTopLine(3500);
  EXPECT_FALSE(Run());
  EXPECT_EQ(top_lines_, (std::vector<int>{2, 3, 3}));
  EXPECT_EQ(RowText(0, 13, 21), "Talking With Nightjar");
}

}  // namespace
}  // namespace kvt8::web
