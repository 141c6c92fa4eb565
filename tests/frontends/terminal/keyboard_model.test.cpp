#include "frontends/terminal/keyboard_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvt8::terminal {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

const KeyStroke kDown{0x50, true};
const KeyStroke kUp{0x48, true};
const KeyStroke kAltX{0x2D, false, false, false, true};
const KeyStroke kPlus{0x0D, false, true};

// One wait of the program: what the model delivers at `at_ms`.
Bytes Take(SynthesizedReleases& model, int at_ms) {
  Bytes out;
  model.TakeDue(milliseconds(at_ms), out);
  return out;
}

TEST(KeyboardModel, MakeAndBreakCodesCarryPrefixAndModifiersInOrder) {
  struct Case {
    KeyStroke key;
    Bytes make, release;
  } cases[] = {
      {kDown, {0xE0, 0x50}, {0xE0, 0xD0}},
      {kAltX, {0x38, 0x2D}, {0xAD, 0xB8}},
      {kPlus, {0x2A, 0x0D}, {0x8D, 0xAA}},
      {KeyStroke{0x1E, false, true, true, true}, {0x2A, 0x1D, 0x38, 0x1E}, {0x9E, 0xB8, 0x9D, 0xAA}},
  };
  for (const Case& c : cases) {
    Bytes make, release;
    AppendMake(c.key, make);
    AppendBreak(c.key, release);
    EXPECT_EQ(make, c.make);
    EXPECT_EQ(release, c.release);
  }
}

TEST(KeyboardModel, APressIsReleasedByItselfAfterTheHoldTimeout) {
  SynthesizedReleases model;
  model.Accept(kDown, KeyAction::kPress, milliseconds(0));
  EXPECT_EQ(Take(model, 0), (Bytes{0xE0, 0x50}));
  // The make stays visible: nothing more until the timeout, whenever the program looks.
  EXPECT_TRUE(Take(model, 1).empty());
  const auto release_at = SynthesizedReleases::kHoldTimeout;
  ASSERT_EQ(model.Deadline(milliseconds(1)), release_at);
  EXPECT_TRUE(Take(model, static_cast<int>(release_at / milliseconds(1)) - 1).empty());
  EXPECT_EQ(Take(model, static_cast<int>(release_at / milliseconds(1))), (Bytes{0xE0, 0xD0}));
  EXPECT_FALSE(model.Holding());
  EXPECT_FALSE(model.Deadline(release_at).has_value());
}

TEST(KeyboardModel, AutorepeatResendsTheMakeWithoutBreaksBetween) {
  SynthesizedReleases model;
  for (int t = 0; t <= 300; t += 33) {  // a terminal repeating at 30 per second
    model.Accept(kDown, KeyAction::kRepeat, milliseconds(t));
    const Bytes got = Take(model, t);
    EXPECT_EQ(got, (Bytes{0xE0, 0x50})) << t;
  }
  EXPECT_TRUE(model.Holding());
  EXPECT_EQ(Take(model, 300 + 200), (Bytes{0xE0, 0xD0}));
}

TEST(KeyboardModel, ADifferentKeyReleasesTheHeldOneFirstOneKeyPerWait) {
  SynthesizedReleases model;
  // Three keys in one read: each make gets a wait of its own, so a program polling
  // key flags sees every one of them.
  model.Accept(kAltX, KeyAction::kPress, milliseconds(0));
  model.Accept(kDown, KeyAction::kPress, milliseconds(0));
  model.Accept(kDown, KeyAction::kPress, milliseconds(0));
  model.Accept(kUp, KeyAction::kPress, milliseconds(0));
  EXPECT_EQ(model.Deadline(milliseconds(0)), milliseconds(0));
  EXPECT_EQ(Take(model, 0), (Bytes{0x38, 0x2D}));
  EXPECT_EQ(Take(model, 1), (Bytes{0xAD, 0xB8, 0xE0, 0x50}));
  EXPECT_EQ(Take(model, 2), (Bytes{0xE0, 0x50}));
  EXPECT_EQ(Take(model, 3), (Bytes{0xE0, 0xD0, 0xE0, 0x48}));
  EXPECT_EQ(Take(model, 200), (Bytes{0xE0, 0xC8}));
  EXPECT_TRUE(Take(model, 1000).empty());
}

TEST(KeyboardModel, AFloodIsBoundedKeepsTheNewestKeyAndNothingStaysDown) {
  SynthesizedReleases model;
  for (int i = 0; i < 10'000; ++i) model.Accept(i % 2 ? kUp : kDown, KeyAction::kPress, milliseconds(0));
  model.Accept(kAltX, KeyAction::kPress, milliseconds(0));
  int makes = 0, breaks = 0;
  Bytes last_make;
  for (int t = 0; t < 1000; ++t) {
    const Bytes got = Take(model, t);
    for (std::uint8_t b : got) {
      if (b == 0xE0) continue;
      (b & 0x80 ? breaks : makes) += 1;
    }
    if (!got.empty() && (got.back() & 0x80) == 0) last_make = got;
  }
  EXPECT_EQ(makes, static_cast<int>(SynthesizedReleases::kQueueLimit) + 1);  // Alt, X
  EXPECT_EQ(breaks, makes);
  EXPECT_EQ(last_make, (Bytes{0xE0, 0xC8, 0x38, 0x2D}));
  EXPECT_FALSE(model.Holding());
}

}  // namespace
}  // namespace kvt8::terminal
