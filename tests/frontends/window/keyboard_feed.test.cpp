/*
 * Checks how key presses and releases, given as SDL scancodes, turn into PC keyboard bytes, and
 * how those bytes are cut into batches. A feed keeps which keys are down and appends entries to a
 * queue the caller owns; TakeBatch then empties that queue from the front. Short scripts of key
 * events are compared with the exact bytes expected, and further tests cover the queue's limit,
 * the loss of focus and the batch rule.
 */
#include "frontends/window/keyboard_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace kvt8::window {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Everything queued, as one run of bytes.
Bytes Flat(const std::deque<KeyBytes>& queue) {
  Bytes out;
  // Only the first `length` bytes of an entry's array belong to the key, so the rest must stay out
  // of the comparison.
  for (const KeyBytes& k : queue)
    out.insert(out.end(), k.bytes.bytes.begin(), k.bytes.bytes.begin() + k.bytes.length);
  return out;
}

enum class Act { kPress, kRelease, kWithhold, kFocusLost };
struct Step {
  Act act;
  // Left at its default for kFocusLost, which acts on whatever keys are held.
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
};

// Plays a script on a feed and a queue of its own, so no case sees keys left down by another.
// Nothing is taken from the queue on the way, so the result is all the script's output in order.
Bytes Feed(std::initializer_list<Step> steps) {
  KeyboardFeed feed;
  std::deque<KeyBytes> queue;
  for (const Step& s : steps) {
    switch (s.act) {
      case Act::kPress:
        feed.Press(s.key, queue);
        break;
      case Act::kRelease:
        feed.Release(s.key, queue);
        break;
      case Act::kWithhold:
        feed.Withhold(s.key);
        break;
      case Act::kFocusLost:
        feed.ReleaseAll(queue);
        break;
    }
  }
  return Flat(queue);
}

TEST(KeyboardFeed, EventsBecomeTheKeyboardsBytes) {
  constexpr auto kDown = SDL_SCANCODE_DOWN;
  constexpr auto kShift = SDL_SCANCODE_LSHIFT;
  constexpr auto kEnter = SDL_SCANCODE_RETURN;
  struct Case {
    const char* what;
    Bytes got;
    Bytes want;
  };
  // A break is the make with the top bit of its last byte set: grey Down is E0 50, then E0 D0 (50
  // + 80). A press repeated without a release sends the make again, so three presses and one
  // release give three makes and one break.
  const Case cases[] = {
      {"press, two repeats, release of grey Down",
       Feed({{Act::kPress, kDown},
             {Act::kPress, kDown},
             {Act::kPress, kDown},
             {Act::kRelease, kDown}}),
       {0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0xD0}},
      {"Shift is a key of its own",
       Feed({{Act::kPress, kShift},
             {Act::kPress, kDown},
             {Act::kRelease, kDown},
             {Act::kRelease, kShift}}),
       {0x2A, 0xE0, 0x50, 0xE0, 0xD0, 0xAA}},
      {"a release never seen pressed gives nothing", Feed({{Act::kRelease, kDown}}), {}},
      {"focus lost: every held key let go, newest first; their releases later give nothing",
       Feed({{Act::kPress, kShift},
             {Act::kPress, kDown},
             {Act::kFocusLost},
             {Act::kRelease, kDown},
             {Act::kRelease, kShift}}),
       {0x2A, 0xE0, 0x50, 0xE0, 0xD0, 0xAA}},
      {"focus lost with nothing held",
       Feed({{Act::kPress, kDown}, {Act::kRelease, kDown}, {Act::kFocusLost}}),
       {0xE0, 0x50, 0xE0, 0xD0}},
      {"a withheld key sends nothing for its press, repeats or release; the next press counts",
       Feed({{Act::kWithhold, kEnter},
             {Act::kPress, kEnter},
             {Act::kRelease, kEnter},
             {Act::kPress, kEnter},
             {Act::kRelease, kEnter}}),
       {0x1C, 0x9C}},
      {"a key the PC keyboard lacks sends nothing",
       Feed({{Act::kPress, SDL_SCANCODE_F13}, {Act::kRelease, SDL_SCANCODE_F13}}),
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A flood of taps fills the queue and no more: new presses are dropped, with their
// releases; a key already down still gets its break, so nothing sticks.
TEST(KeyboardFeed, TheQueueIsBoundedAsAKeyboardsBufferIs) {
  KeyboardFeed feed;
  std::deque<KeyBytes> queue;
  feed.Press(SDL_SCANCODE_LSHIFT, queue);  // held through the flood
  // The rounds must far outnumber the limit, or no press would be dropped.
  for (int i = 0; i < 200'000; ++i) {
    feed.Press(SDL_SCANCODE_DOWN, queue);
    feed.Release(SDL_SCANCODE_DOWN, queue);
  }
  const auto makes = [&] {
    return std::count_if(queue.begin(), queue.end(), [](const KeyBytes& k) { return !k.release; });
  };
  EXPECT_EQ(makes(), static_cast<long>(KeyboardFeed::kQueuedMakesLimit));
  // Shift takes one of the allowed makes and has no break yet, which leaves limit - 1 Downs of two
  // entries each: 1 + 2 x (limit - 1) = 2 x limit - 1.
  EXPECT_EQ(queue.size(), 2 * KeyboardFeed::kQueuedMakesLimit - 1);  // each Down with its break
  EXPECT_FALSE(feed.IsDown(SDL_SCANCODE_DOWN));
  feed.Release(SDL_SCANCODE_LSHIFT, queue);  // a break whatever the queue holds
  EXPECT_EQ(Flat({queue.back()}), (Bytes{0xAA}));
  // Once the program has taken the queue, keys act again at once.
  queue.clear();
  // Nothing tells the feed that the queue was emptied, so the room has to be judged from the queue
  // passed in.
  feed.Press(SDL_SCANCODE_X, queue);
  EXPECT_EQ(Flat(queue), (Bytes{0x2D}));
}

TEST(KeyboardFeed, FocusLossLeavesNothingDown) {
  KeyboardFeed feed;
  std::deque<KeyBytes> queue;
  feed.Press(SDL_SCANCODE_LALT, queue);
  feed.Press(SDL_SCANCODE_X, queue);
  feed.ReleaseAll(queue);
  EXPECT_FALSE(feed.IsDown(SDL_SCANCODE_LALT));
  EXPECT_FALSE(feed.IsDown(SDL_SCANCODE_X));
  // Two makes, then two breaks. This has to stop the test on failure, since the next line indexes
  // the entries.
  ASSERT_EQ(queue.size(), 4u);
  EXPECT_TRUE(queue[2].release && queue[3].release);
}

// A release that follows a press starts a new batch, even when it belongs to another key. Releases
// ahead of a press may share its batch: in the last case Down goes alone, then the breaks of X and
// Alt go out with the second Down.
TEST(KeyboardFeed, ABatchNeverHoldsAPressAndALaterRelease) {
  // Builds a make entry; `release` keeps its default, so the breaks below set it themselves.
  const auto make = [](std::initializer_list<std::uint8_t> b) {
    KeyBytes k;
    for (std::uint8_t x : b) k.bytes.bytes[k.bytes.length++] = x;
    return k;
  };
  const KeyBytes down = make({0xE0, 0x50});
  KeyBytes down_up = make({0xE0, 0xD0});
  down_up.release = true;
  KeyBytes alt_up = make({0xB8});
  alt_up.release = true;
  KeyBytes x_up = make({0xAD});
  x_up.release = true;

  struct Case {
    std::deque<KeyBytes> queue;
    std::vector<Bytes> batches;
  };
  const Case cases[] = {
      {{down, down_up}, {{0xE0, 0x50}, {0xE0, 0xD0}}},
      {{down, down, down, down_up}, {{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50}, {0xE0, 0xD0}}},
      {{alt_up, x_up, down, down_up}, {{0xB8, 0xAD, 0xE0, 0x50}, {0xE0, 0xD0}}},
      {{down, x_up, alt_up, down}, {{0xE0, 0x50}, {0xAD, 0xB8, 0xE0, 0x50}}},
  };
  // A copy of the case, because TakeBatch drains the queue it is given.
  for (Case c : cases) {
    std::vector<Bytes> batches;
    // Ends only because every call takes at least one entry.
    while (!c.queue.empty()) {
      Bytes batch;
      TakeBatch(c.queue, batch);
      batches.push_back(batch);
    }
    EXPECT_EQ(batches, c.batches);
  }
}

}  // namespace
}  // namespace kvt8::window
