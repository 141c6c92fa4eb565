/*
 * Feeds key events to two keyboard models on a made-up clock and checks the scan-code bytes that
 * come out at each wait. Accept takes an event, Take collects what is due at a given time, and
 * Deadline tells when something is next due, so the tests run without sleeping.
 * SynthesizedReleases gets no release events here and makes up the break, after a timeout or when
 * a different key arrives. ReportedReleases keeps a pressed key down until its release event is
 * accepted, however long that takes.
 */
#include "frontends/terminal/keyboard_model.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kvt8::terminal {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

// The fields after the scan code are the grey flag (an 0xE0 prefix), then Shift, Ctrl and Alt;
// those left out are false.
const KeyStroke kDown{0x50, true};
const KeyStroke kUp{0x48, true};
const KeyStroke kAltX{0x2D, false, false, false, true};
const KeyStroke kPlus{0x0D, false, true};

// One wait of the program: what the model delivers at `at_ms`.
Bytes Take(KeyboardModel& model, int at_ms) {
  Bytes out;
  model.TakeDue(milliseconds(at_ms), out);
  return out;
}

// A break is the make code with bit 7 set, so 0x50 becomes 0xD0, while the 0xE0 prefix stays as it
// is. Modifiers go down before the key and come up after it in reverse order: Shift, Ctrl, Alt, A
// down, then A, Alt, Ctrl, Shift up.
TEST(KeyboardModel, MakeAndBreakCodesCarryPrefixAndModifiersInOrder) {
  struct Case {
    KeyStroke key;
    Bytes make, release;
  } cases[] = {
      {kDown, {0xE0, 0x50}, {0xE0, 0xD0}},
      {kAltX, {0x38, 0x2D}, {0xAD, 0xB8}},
      {kPlus, {0x2A, 0x0D}, {0x8D, 0xAA}},
      {KeyStroke{0x1E, false, true, true, true},
       {0x2A, 0x1D, 0x38, 0x1E},
       {0x9E, 0xB8, 0x9D, 0xAA}},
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
  // Dividing one duration by another gives a plain count, here the timeout in milliseconds. One
  // millisecond short of it nothing may come out yet.
  EXPECT_TRUE(Take(model, static_cast<int>(release_at / milliseconds(1)) - 1).empty());
  EXPECT_EQ(Take(model, static_cast<int>(release_at / milliseconds(1))), (Bytes{0xE0, 0xD0}));
  EXPECT_FALSE(model.Holding());
  EXPECT_FALSE(model.Deadline(release_at).has_value());
}

TEST(KeyboardModel, AutorepeatResendsTheMakeWithoutBreaksBetween) {
  SynthesizedReleases model;
  for (int t = 0; t <= 300; t += 33) {  // a terminal repeating at 30 per second
    // The first event is already a repeat, with no press before it, and must still give a make.
    model.Accept(kDown, KeyAction::kRepeat, milliseconds(t));
    const Bytes got = Take(model, t);
    EXPECT_EQ(got, (Bytes{0xE0, 0x50})) << t;
  }
  EXPECT_TRUE(model.Holding());
  // The last repeat came at 297 ms, so 203 ms have passed and the hold timeout must fit within
  // that.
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
  // With keys still waiting, the deadline is the current time, so the program need not sleep
  // before its next look.
  EXPECT_EQ(model.Deadline(milliseconds(0)), milliseconds(0));
  EXPECT_EQ(Take(model, 0), (Bytes{0x38, 0x2D}));
  EXPECT_EQ(Take(model, 1), (Bytes{0xAD, 0xB8, 0xE0, 0x50}));
  // The second Down is the key already held, so it gives another make with no break before it, as
  // autorepeat does.
  EXPECT_EQ(Take(model, 2), (Bytes{0xE0, 0x50}));
  EXPECT_EQ(Take(model, 3), (Bytes{0xE0, 0xD0, 0xE0, 0x48}));
  EXPECT_EQ(Take(model, 200), (Bytes{0xE0, 0xC8}));
  EXPECT_TRUE(Take(model, 1000).empty());
}

TEST(KeyboardModel, AFloodIsBoundedKeepsTheNewestKeyAndNothingStaysDown) {
  SynthesizedReleases model;
  for (int i = 0; i < 10'000; ++i)
    model.Accept(i % 2 ? kUp : kDown, KeyAction::kPress, milliseconds(0));
  model.Accept(kAltX, KeyAction::kPress, milliseconds(0));
  int makes = 0, breaks = 0;
  Bytes last_make;
  for (int t = 0; t < 1000; ++t) {
    const Bytes got = Take(model, t);
    for (std::uint8_t b : got) {
      // The prefix has bit 7 set as well and would otherwise be counted as a break.
      if (b == 0xE0) continue;
      (b & 0x80 ? breaks : makes) += 1;
    }
    // Only a delivery ending in a make is kept, so the final timeout release does not overwrite
    // it. The one expected below starts with the break of Up (0xC8), then brings Alt and X.
    if (!got.empty() && (got.back() & 0x80) == 0) last_make = got;
  }
  EXPECT_EQ(makes, static_cast<int>(SynthesizedReleases::kQueueLimit) + 1);  // Alt, X
  EXPECT_EQ(breaks, makes);
  EXPECT_EQ(last_make, (Bytes{0xE0, 0xC8, 0x38, 0x2D}));
  EXPECT_FALSE(model.Holding());
}

// --- ReportedReleases: the terminal says when keys go up ---

const KeyStroke kShiftKey{0x2A};
const KeyStroke kRightCtrlKey{0x1D, true};
const KeyStroke kShiftRight{0x4D, true, true};
const KeyStroke kCtrlM{0x32, false, false, true};
const KeyStroke kPlainA{0x1E};
const KeyStroke kShiftedX{0x2D, false, true};

struct Step {
  KeyStroke key;
  KeyAction action;
};

// Accepts all the events at once, then takes one delivery per wait until none is due.
std::vector<Bytes> Deliveries(ReportedReleases& model, const std::vector<Step>& steps) {
  for (const Step& s : steps) model.Accept(s.key, s.action, milliseconds(0));
  std::vector<Bytes> out;
  // Waits start at 1 and stop before 100, so a model that stays due forever fails the comparison
  // instead of hanging the test.
  for (int wait = 1; model.Deadline(milliseconds(wait)).has_value() && wait < 100; ++wait) {
    out.push_back(Take(model, wait));
  }
  return out;
}

TEST(ReportedReleases, EventsPassOnAsMakesAndBreaksOneKeyPerWait) {
  using A = KeyAction;
  // A delivery holds at most one make of an ordinary key. Breaks and a modifier key's own events
  // share the wait with what follows them, but a break that comes after an ordinary make waits for
  // the next one. So Right Ctrl down and up fit in one delivery, while Down's press and release
  // take two.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Bytes> deliveries;
  } cases[] = {
      {"press, repeats, release",
       {{kUp, A::kPress}, {kUp, A::kRepeat}, {kUp, A::kRepeat}, {kUp, A::kRelease}},
       {{0xE0, 0x48}, {0xE0, 0x48}, {0xE0, 0x48}, {0xE0, 0xC8}}},
      {"a press and its release in one read still take two waits",
       {{kDown, A::kPress}, {kDown, A::kRelease}},
       {{0xE0, 0x50}, {0xE0, 0xD0}}},
      {"a held key and another one: each held as reported",
       {{kUp, A::kPress}, {kDown, A::kPress}, {kDown, A::kRelease}, {kUp, A::kRelease}},
       {{0xE0, 0x48}, {0xE0, 0x50}, {0xE0, 0xD0, 0xE0, 0xC8}}},
      {"the modifier key's own events go first",
       {{kShiftKey, A::kPress},
        {kShiftRight, A::kPress},
        {kShiftRight, A::kRelease},
        {kShiftKey, A::kRelease}},
       {{0x2A, 0xE0, 0x4D}, {0xE0, 0xCD, 0xAA}}},
      {"right ctrl is grey",
       {{kRightCtrlKey, A::kPress}, {kRightCtrlKey, A::kRelease}},
       {{0xE0, 0x1D, 0xE0, 0x9D}}},
      {"modifier bits without the key's events: made, then let go by the next key's bits",
       {{kCtrlM, A::kPress}, {kCtrlM, A::kRelease}, {kPlainA, A::kPress}, {kPlainA, A::kRelease}},
       {{0x1D, 0x32}, {0xB2, 0x9D, 0x1E}, {0x9E}}},
      {"a tap is released at the next delivery, its modifiers with it",
       {{kShiftedX, A::kTap}, {kPlainA, A::kTap}},
       {{0x2A, 0x2D}, {0xAD, 0xAA, 0x1E}, {0x9E}}},
      {"a release of a key never down sends nothing",
       {{kDown, A::kRelease}, {kShiftKey, A::kRelease}},
       {{}}},
  };
  for (const Case& c : cases) {
    ReportedReleases model;
    // The last case expects one delivery with no bytes: the ignored releases still make a wait
    // due.
    EXPECT_EQ(Deliveries(model, c.steps), c.deliveries) << c.name;
    EXPECT_FALSE(model.Down(kUp) || model.Down(kDown) || model.Down(kShiftKey)) << c.name;
  }
}

TEST(ReportedReleases, AHeldKeyStaysDownWithNoTimeout) {
  ReportedReleases model;
  model.Accept(kUp, KeyAction::kPress, milliseconds(0));
  EXPECT_EQ(Take(model, 0), (Bytes{0xE0, 0x48}));
  // A held key alone sets no deadline, so the program can sleep until new input comes.
  EXPECT_FALSE(model.Deadline(milliseconds(0)).has_value());
  EXPECT_TRUE(Take(model, 60'000).empty());
  EXPECT_TRUE(model.Down(kUp));
  model.Accept(kUp, KeyAction::kRelease, milliseconds(60'000));
  EXPECT_EQ(Take(model, 60'000), (Bytes{0xE0, 0xC8}));
}

TEST(ReportedReleases, AFloodIsCutToWhatItLeavesAndEveryMakeGetsItsBreak) {
  ReportedReleases model;
  model.Accept(kShiftKey, KeyAction::kPress, milliseconds(0));
  for (int i = 0; i < 10'000; ++i) {
    const KeyStroke key = i % 2 ? kUp : kDown;
    model.Accept(key, KeyAction::kPress, milliseconds(0));
    model.Accept(key, KeyAction::kRepeat, milliseconds(0));
    model.Accept(key, KeyAction::kRelease, milliseconds(0));
    model.Accept(kPlainA, KeyAction::kTap, milliseconds(0));
  }
  model.Accept(kDown, KeyAction::kPress, milliseconds(0));  // held at the end
  model.Accept(kShiftKey, KeyAction::kRelease, milliseconds(0));
  std::map<int, int> balance;  // makes minus breaks per key
  int deliveries = 0;
  for (int t = 0; model.Deadline(milliseconds(t)).has_value(); ++t) {
    // About 40,000 events go in, so passing them on one key per wait would run far beyond this
    // bound.
    ASSERT_LT(++deliveries, 200) << "the backlog was not cut";
    bool grey = false;
    for (std::uint8_t b : Take(model, t)) {
      if (b == 0xE0) {
        grey = true;
        continue;
      }
      // Bit 7 of the map key marks a grey key, so Down's make 0x50 and break 0xD0 both count under
      // 0xD0 when prefixed.
      balance[(b & 0x7F) | (grey ? 0x80 : 0)] += (b & 0x80) ? -1 : 1;
      // The prefix covers only the byte right after it.
      grey = false;
    }
  }
  for (const auto& [key, makes_minus_breaks] : balance) {
    // Down is pressed last and not released, so it alone keeps one make without a break.
    EXPECT_EQ(makes_minus_breaks, key == 0xD0 ? 1 : 0) << std::hex << key;
  }
  // A key that never came out has no entry in the map, so the model is asked directly too.
  EXPECT_TRUE(model.Down(kDown));
  EXPECT_FALSE(model.Down(kUp) || model.Down(kShiftKey) || model.Down(kPlainA));
}

}  // namespace
}  // namespace kvt8::terminal
