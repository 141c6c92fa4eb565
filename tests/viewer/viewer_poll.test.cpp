/*
 * Checks how Poll turns the held keys and the current top line into one decision, and how
 * KeyStates keeps the flags that Poll reads. Each table case builds an article, feeds key bytes
 * through KeyInterrupt and compares kind and top line. Rows count lines from the first body line,
 * so the test adds kBody on the way in and takes it off a scroll result. A separate test follows
 * the flags byte by byte, where the order of bytes matters.
 */
#include "viewer/viewer_poll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_test_support.h"

namespace kvt8::viewer {
namespace {

namespace k = key_index;
using Kind = PollDecision::Kind;

constexpr std::uint16_t kHeight = 21;
constexpr std::uint16_t kBody = 4;  // FirstBodyLine with the shipped header

struct PollCase {
  const char* name;
  int body_lines;
  std::vector<std::uint8_t> down;  // indices of the keys held
  int top;                         // TopLine - FirstBodyLine
  PollDecision expected;           // top_line as TopLine - FirstBodyLine
};

class PollOrder : public ::testing::TestWithParam<PollCase> {};

TEST_P(PollOrder, FirstFlagSetDecides) {
  const PollCase& c = GetParam();
  const testing::IndexedText article(testing::ArticleWithBody(c.body_lines));
  KeyStates keys;
  // The keys are pressed in list order and none is released, so all are held when Poll runs. A
  // grey key needs its prefix byte first, or the keypad key's flag would be set instead.
  for (std::uint8_t index : c.down) {
    if ((index & platform::scan::kGreyIndexBit) != 0)
      keys.KeyInterrupt(platform::scan::kGreyPrefix);
    keys.KeyInterrupt(platform::scan::MakeOf(index));
  }
  PollDecision decision =
      Poll(keys, article.Lines(), static_cast<std::uint16_t>(kBody + c.top), kBody, kHeight);
  if (decision.kind == Kind::kScroll)
    decision.top_line = static_cast<std::uint16_t>(decision.top_line - kBody);
  EXPECT_EQ(decision.kind, c.expected.kind);
  EXPECT_EQ(decision.top_line, c.expected.top_line);
}

constexpr PollDecision kAgain{};
constexpr PollDecision kLeave{Kind::kLeave, 0};
// The cast is needed because braces refuse to narrow an int to 16 bits.
constexpr PollDecision To(int top) { return {Kind::kScroll, static_cast<std::uint16_t>(top)}; }

INSTANTIATE_TEST_SUITE_P(
    Keys, PollOrder,
    ::testing::Values(
        PollCase{"EscBeforeEverything", 100, {k::kGreyDown, k::kEsc}, 0, kLeave},
        PollCase{"EnterLeaves", 100, {k::kEnter}, 0, kLeave},
        PollCase{"GreyLeftLeaves", 100, {k::kGreyLeft, k::kGreyUp}, 5, kLeave},
        PollCase{"UpMovesOneLine", 100, {k::kGreyUp}, 5, To(4)},
        PollCase{"UpAtTheTopDoesNothing", 100, {k::kGreyUp}, 0, kAgain},
        // Held at the top, Up keeps Down from being looked at.
        PollCase{"HeldUpBlocksDown", 100, {k::kGreyUp, k::kGreyDown}, 0, kAgain},
        PollCase{"DownMovesWhileALineIsBelow", 100, {k::kGreyDown}, 78, To(79)},
        PollCase{"DownStopsWithTheLastLineInTheLastRow", 100, {k::kGreyDown}, 79, kAgain},
        PollCase{"HeldDownAtTheEndBlocksPgUp", 100, {k::kGreyDown, k::kGreyPgUp}, 79, kAgain},
        PollCase{"PgUpIsNotShortened", 100, {k::kGreyPgUp}, 19, kAgain},
        PollCase{"PgUpAFullPage", 100, {k::kGreyPgUp}, 20, To(0)},
        PollCase{"PgDnAPage", 100, {k::kGreyPgDn}, 0, To(20)},
        PollCase{"PgDnStopsAtTheLastPage", 100, {k::kGreyPgDn}, 60, To(79)},
        PollCase{"HomeToTheFirstBodyLine", 100, {k::kGreyHome, k::kGreyEnd}, 50, To(0)},
        PollCase{"EndToTheLastPage", 100, {k::kGreyEnd}, 0, To(79)},
        PollCase{"ExactlyOnePageEnd", 21, {k::kGreyEnd}, 0, To(0)},
        PollCase{"ExactlyOnePagePgDn", 21, {k::kGreyPgDn}, 0, To(0)},
        PollCase{"ExactlyOnePageDown", 21, {k::kGreyDown}, 0, kAgain},
        // The header makes LastLine reach a page, the body does not: stay put.
        PollCase{"ShortBodyEndStaysAtTheBody", 17, {k::kGreyEnd}, 0, To(0)},
        PollCase{"ShortBodyPgDnStaysAtTheBody", 17, {k::kGreyPgDn}, 0, To(0)},
        PollCase{"LastLineBelowAPageEnd", 10, {k::kGreyEnd}, 0, kAgain},
        PollCase{"LastLineBelowAPagePgDn", 10, {k::kGreyPgDn}, 0, kAgain},
        PollCase{"GreyRightDoesNothing", 100, {k::kGreyRight}, 3, kAgain},
        // Without the prefix these are the keypad keys: nothing.
        PollCase{
            "KeypadArrowsDoNothing", 100, {0x50, 0x48, 0x49, 0x51, 0x47, 0x4F, 0x4B}, 3, kAgain},
        PollCase{"KeypadEnterDoesNothing", 100, {0x9C}, 3, kAgain}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(KeyInterrupt, KeepsFlagsByPrefixAndMakeOrBreak) {
  KeyStates keys;
  keys.KeyInterrupt(0xE0);
  // The prefix waits as bit 80h for the next byte: 50h with that bit gives index D0h.
  EXPECT_EQ(keys.PendingPrefix(), 0x80);
  keys.KeyInterrupt(0x50);  // grey Down made
  EXPECT_EQ(keys.PendingPrefix(), 0);
  EXPECT_TRUE(keys.IsDown(0xD0));
  EXPECT_FALSE(keys.IsDown(0x50));
  // Now both keys with code 50h are held, each under its own index, so releasing one must leave
  // the other.
  keys.KeyInterrupt(0x50);  // keypad 2 made
  EXPECT_TRUE(keys.IsDown(0x50));
  keys.KeyInterrupt(0xE0);
  keys.KeyInterrupt(0xD0);  // grey Down released
  EXPECT_FALSE(keys.IsDown(0xD0));
  EXPECT_TRUE(keys.IsDown(0x50));
  keys.KeyInterrupt(0x61);
  keys.KeyInterrupt(0xE1);  // no byte but E0h is special: E1h is the break of 61h
  EXPECT_FALSE(keys.IsDown(0x61));
  keys.KeyInterrupt(0x01);
  keys.ClearGreyKeys();
  EXPECT_TRUE(keys.IsDown(0x01));  // Esc and Enter are left alone
  // 50h is still held from above, so the checks below cover a keypad key as well as Esc.
  keys.ClearKeyStates();
  EXPECT_FALSE(keys.IsDown(0x01));
  EXPECT_FALSE(keys.IsDown(0x50));
}

}  // namespace
}  // namespace kvt8::viewer
