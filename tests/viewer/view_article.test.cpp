#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "viewer/viewer.h"
#include "viewer_test_support.h"

namespace kvt8::viewer {
namespace {

using std::chrono::milliseconds;
using testing::RowText;

using platform::scan::kDown;
using platform::scan::kEnd;
using platform::scan::kEnter;
using platform::scan::kEsc;
using platform::scan::kHome;
using platform::scan::kLeft;
using platform::scan::kRight;
using platform::scan::kUp;
constexpr std::uint8_t kPgUp = platform::scan::kPageUp;
constexpr std::uint8_t kPgDn = platform::scan::kPageDown;

class ViewArticle : public ::testing::Test {
 protected:
  ViewArticle() {
    // Something to come back to: every cell different from its neighbours.
    for (std::size_t i = 0; i < screen::kScreenBytes; ++i) {
      pc_.Screen()[i] = static_cast<std::uint8_t>(i * 7 + i / 160);
    }
    before_ = pc_.Screen();
  }

  // A press of a grey key: make and break delivered together, a little later.
  void Grey(std::uint8_t make) { host_.QueueKeyPress(make, true, milliseconds(50)); }
  void Plain(std::uint8_t make) { host_.QueueKeyPress(make, false, milliseconds(50)); }

  void View(const std::string& path) { viewer_.ViewArticle(path.c_str()); }

  // The current-line counter as last shown in the viewer.
  int ShownCurrentLine() const { return std::stoi(RowText(host_.Shown(), 0, 68, 5)); }

  // Everything is as it was before the viewer was entered.
  void ExpectLeftAsBefore() {
    EXPECT_TRUE(pc_.Screen() == before_);
    EXPECT_EQ(pc_.BorderColour(), 0);
    EXPECT_EQ(pc_.KeyboardVector(), &pc_.Bios());
    EXPECT_EQ(memory_.BlocksInUse(), 0);
    EXPECT_FALSE(pc_.Bios().KeyAvailable());
  }

  kvt8::testing::HeadlessHost host_;
  platform::Pc pc_{host_};
  platform::DosMemory memory_;
  testing::ViewerData data_;
  Viewer viewer_{pc_, data_.data, memory_};
  testing::ScratchDir dir_;
  screen::TextScreen before_;
};

TEST_F(ViewArticle, ShowsTheFrameHeaderCountersAndFirstPage) {
  Plain(kEsc);
  View(dir_.Write("a", testing::ArticleWithBody(30)));
  const screen::TextScreen& shown = host_.Shown();
  EXPECT_EQ(RowText(shown, 0, 13, 10), "Test Title");
  EXPECT_EQ(RowText(shown, 0, 47, 8), "Some One");
  EXPECT_EQ(RowText(shown, 0, 68, 11).substr(0, 5), "    0");
  EXPECT_EQ(RowText(shown, 0, 74, 5), "29   ");
  EXPECT_EQ(RowText(shown, 2, 0, 7), "line 0 ");
  EXPECT_EQ(RowText(shown, 22, 0, 8), "line 20 ");
  // Frame cells outside header fields, counters and window are the picture's.
  EXPECT_EQ(shown[screen::OffsetOf(23, 5)], data_.frame[screen::OffsetOf(23, 5)]);
  EXPECT_EQ(shown[screen::OffsetOf(0, 73)], data_.frame[screen::OffsetOf(0, 73)]);
  ExpectLeftAsBefore();
  EXPECT_EQ(host_.BorderHistory(), (std::vector<std::uint8_t>{0x0F, 0x00, 0x00}));
}

struct ScrollCase {
  const char* name;
  int body_lines;
  std::vector<std::uint8_t> grey_keys;
  int top;  // TopLine - FirstBodyLine afterwards
};

class Scrolling : public ViewArticle, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(Scrolling, EachPressActsOnce) {
  const ScrollCase& c = GetParam();
  for (std::uint8_t key : c.grey_keys) Grey(key);
  Plain(kEsc);
  View(dir_.Write("a", testing::ArticleWithBody(c.body_lines)));
  EXPECT_EQ(ShownCurrentLine(), c.top);
  EXPECT_EQ(RowText(host_.Shown(), 2, 0, 5 + static_cast<int>(std::to_string(c.top).size())),
            "line " + std::to_string(c.top));
  EXPECT_TRUE(host_.ScriptEmpty());
  ExpectLeftAsBefore();
}

std::vector<std::uint8_t> Times(int count, std::uint8_t key) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(count), key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Scrolling,
    ::testing::Values(ScrollCase{"DownOnce", 100, {kDown}, 1},
                      ScrollCase{"DownStopsAtTheLastPage", 100, Times(85, kDown), 79},
                      ScrollCase{"PgDnTwice", 100, {kPgDn, kPgDn}, 40},
                      ScrollCase{"PgDnUpToTheLastPage", 100, Times(5, kPgDn), 79},
                      ScrollCase{"EndAtOnce", 100, {kEnd}, 79},
                      ScrollCase{"EndThenHome", 100, {kEnd, kHome}, 0},
                      ScrollCase{"EndThenPgUp", 100, {kEnd, kPgUp}, 59},
                      ScrollCase{"EndThenUp", 100, {kEnd, kUp}, 78},
                      ScrollCase{"PgUpNearTheTopDoesNothing", 100, {kDown, kPgUp}, 1},
                      ScrollCase{"UpNearTheTopStillMoves", 100, {kDown, kDown, kPgUp, kUp}, 1},
                      ScrollCase{"RightDoesNothing", 100, {kDown, kRight}, 1},
                      ScrollCase{"OnePageEnd", 21, {kEnd}, 0},
                      // Body of 16 lines: the last line is 19, below one page step, so End and
                      // PgDn do nothing.
                      ScrollCase{"ShortEnd", 16, {kEnd}, 0},
                      ScrollCase{"ShortPgDn", 16, {kPgDn}, 0},
                      ScrollCase{"OnePagePgDn", 21, {kPgDn}, 0},
                      ScrollCase{"OnePageDown", 21, {kDown, kDown}, 0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class LeaveKey : public ViewArticle,
                 public ::testing::WithParamInterface<std::pair<std::uint8_t, bool>> {};

TEST_P(LeaveKey, RestoresTheScreenByteForByte) {
  // Keys the menu would act on, pressed in the viewer: none may reach it.
  Grey(kDown);
  Plain(platform::scan::kM);
  Plain(platform::scan::kEquals);
  host_.QueueKeyPress(kEnter, true, milliseconds(50));  // keypad Enter: nothing
  host_.QueueKeyPress(GetParam().first, GetParam().second, milliseconds(50));
  View(dir_.Write("a", testing::ArticleWithBody(50)));
  // Every key was taken: only the last one left.
  EXPECT_TRUE(host_.ScriptEmpty());
  ExpectLeftAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Keys, LeaveKey,
                         ::testing::Values(std::pair{kEsc, false}, std::pair{kEnter, false},
                                           std::pair{kLeft, true}));

TEST_F(ViewArticle, KeypadKeysDoNothing) {
  host_.QueueKeyPress(kEnter, true, milliseconds(50));  // keypad Enter
  Plain(kDown);                                         // keypad 2
  Plain(kLeft);                                         // keypad 4
  Plain(kEsc);
  View(dir_.Write("a", testing::ArticleWithBody(50)));
  EXPECT_EQ(ShownCurrentLine(), 0);
  // Had a keypad key left the viewer, Esc would be waiting for the menu.
  EXPECT_TRUE(host_.ScriptEmpty());
  ExpectLeftAsBefore();
}

TEST_F(ViewArticle, AFileThatCannotBeReadLeavesAtOnceWithoutWaiting) {
  // No key is queued: any wait would end the script with an exception.
  for (const std::string& path :
       {dir_.Path("missing"), dir_.MakeFifo("fifo"), dir_.MakeDirectory("directory")}) {
    View(path);
    ExpectLeftAsBefore();
  }
  // Only the black of each way out: the border was black and stayed so.
  EXPECT_EQ(host_.BorderHistory(), (std::vector<std::uint8_t>{0, 0, 0}));
}

struct HeldCase {
  const char* name;
  std::vector<std::uint8_t> bytes;  // 10 ms apart
  int top;
};

class HeldKeys : public ViewArticle, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldKeys, FollowTheFlagsInPollOrder) {
  for (std::uint8_t byte : GetParam().bytes) host_.QueueBytes({byte}, milliseconds(10));
  Plain(kEsc);
  View(dir_.Write("a", testing::ArticleWithBody(100)));
  EXPECT_EQ(ShownCurrentLine(), GetParam().top);
  ExpectLeftAsBefore();
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, HeldKeys,
    ::testing::Values(
        // Up held at the top: Down, pressed and released meanwhile, is never seen.
        HeldCase{"UpHeldHidesADownPress", {0xE0, 0x48, 0xE0, 0x50, 0xE0, 0xD0, 0xE0, 0xC8}, 0},
        // Down still held when Up is released: it acts then, once.
        HeldCase{"DownActsOnceUpIsReleased", {0xE0, 0x48, 0xE0, 0x50, 0xE0, 0xC8, 0xE0, 0xD0}, 1},
        // Every typematic repeat is a make code of its own.
        HeldCase{"RepeatsActEach", {0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0xD0}, 3},
        // Grey Down's break without its prefix is keypad 2's: Down stays held but
        // acts only on its makes.
        HeldCase{"OneMakeOneStep", {0xE0, 0x50, 0xD0}, 1}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ViewArticle, MakesDeliveredTogetherStillActOnceEach) {
  host_.QueueBytes({0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0xD0}, milliseconds(50));
  Plain(kEsc);
  View(dir_.Write("a", testing::ArticleWithBody(100)));
  EXPECT_EQ(ShownCurrentLine(), 3);
  ExpectLeftAsBefore();
}

TEST_F(ViewArticle, KeysThatCameWithTheLeavingOneNeverReachTheMenu) {
  // Esc, then Down, both arriving while the viewer has the keyboard: Esc leaves,
  // and Down is gone with the viewer, as every key pressed in it.
  host_.QueueBytes({0x01, 0x81, 0xE0, 0x50, 0xE0, 0xD0}, milliseconds(50));
  View(dir_.Write("a", testing::ArticleWithBody(100)));
  EXPECT_FALSE(pc_.Bios().KeyAvailable());
  EXPECT_TRUE(pc_.Screen() == before_);
  // A key pressed once the viewer is gone is the menu's again.
  host_.QueueKeyPress(0x50, true);
  EXPECT_EQ(pc_.ReadKey(), 0x5000);
}

TEST_F(ViewArticle, EveryByteValueShowsAsItsGlyph) {
  // Header, then every byte but LF, CR, TAB and 00h in body lines of 63, then a
  // zero byte that ends the text before a line that must never show.
  std::vector<std::uint8_t> file = testing::Bytes("\r\n\r\nArticle :;All\r\nWriter :;Bytes\r\n");
  std::vector<std::uint8_t> shown_bytes;
  for (int b = 1; b < 256; ++b) {
    if (b != kLf && b != kCr && b != kTab) shown_bytes.push_back(static_cast<std::uint8_t>(b));
  }
  for (std::size_t i = 0; i < shown_bytes.size(); ++i) {
    file.push_back(shown_bytes[i]);
    if (i % 63 == 62) file.push_back(kLf);
  }
  ASSERT_EQ(shown_bytes.size(), 4u * 63u);  // so the last line has its LF
  for (std::uint8_t b : testing::Bytes(std::string("\0hidden\r\n", 9))) file.push_back(b);
  Plain(kEsc);
  View(dir_.Write("bytes", file));

  const screen::TextScreen& shown = host_.Shown();
  for (std::size_t i = 0; i < shown_bytes.size(); ++i) {
    const int row = 2 + static_cast<int>(i / 63);
    const int column = static_cast<int>(i % 63);
    EXPECT_EQ(shown.CharacterAt(row, column), shown_bytes[i]) << i;
    EXPECT_EQ(shown.AttributeAt(row, column), 0x03) << i;
  }
  EXPECT_EQ(RowText(shown, 0, 74, 5), "3    ");  // four body lines, from 0
  EXPECT_EQ(RowText(shown, 6), std::string(80, ' '));
  ExpectLeftAsBefore();
}

TEST_F(ViewArticle, ASessionThatEndsInsideTheViewerStillGivesEverythingBack) {
  Grey(kDown);
  const std::string path = dir_.Write("a", testing::ArticleWithBody(100));
  EXPECT_THROW(View(path), kvt8::testing::ScriptExhausted);
  ExpectLeftAsBefore();
}

}  // namespace
}  // namespace kvt8::viewer
