// The one rule by which the window's and the page's key events become a PC
// keyboard's bytes, on a small key map of its own: presses, repeats and releases,
// the bounded buffer, the keys a front end keeps, focus loss, and the batches the
// program takes.
#include "frontends/kit/key_feed.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kvt8::kit {
namespace {

using Bytes = std::vector<std::uint8_t>;

ScanBytes Of(std::initializer_list<std::uint8_t> bytes) {
  ScanBytes s;
  for (std::uint8_t b : bytes) s.bytes[s.length++] = b;
  return s;
}

// Keys by a letter each: grey Down and Up, Left Shift, Alt and Ctrl, X, Enter, M,
// keypad 2, Pause (nothing on its release), and w, a key no PC keyboard has.
KeyScanBytes TestKeys(const char& key) {
  switch (key) {
    case 'd':
      return {Of({0xE0, 0x50}), Of({0xE0, 0xD0})};
    case 'u':
      return {Of({0xE0, 0x48}), Of({0xE0, 0xC8})};
    case 's':
      return {Of({0x2A}), Of({0xAA})};
    case 'a':
      return {Of({0x38}), Of({0xB8})};
    case 'c':
      return {Of({0x1D}), Of({0x9D})};
    case 'x':
      return {Of({0x2D}), Of({0xAD})};
    case 'e':
      return {Of({0x1C}), Of({0x9C})};
    case 'm':
      return {Of({0x32}), Of({0xB2})};
    case '2':
      return {Of({0x50}), Of({0xD0})};
    case 'p':
      return {Of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}), {}};
    default:
      return {};
  }
}

// What a feed gave for a run of events: every batch the program took, and which
// keys were still down at the end.
struct Outcome {
  std::vector<Bytes> batches;
  std::string down;
};

// `steps`, separated by spaces: +k a press or repeat of key k, ^k one that sends
// what X's does (a front end that maps k by more than the key), -k its release, !k
// the front end keeps k's press, * the keyboard lost, / the program takes every
// batch queued so far. Whatever is left is taken at the end.
Outcome Feed(const std::string& steps) {
  KeyFeed<char> feed(&TestKeys);
  Outcome outcome;
  const auto take_all = [&] {
    while (feed.HasBytes()) {
      Bytes batch;
      feed.TakeBatch(batch);
      outcome.batches.push_back(batch);
    }
  };
  std::istringstream in(steps);
  for (std::string step; in >> step;) {
    if (step == "*") {
      feed.ReleaseAll();
    } else if (step == "/") {
      take_all();
    } else if (step[0] == '+') {
      feed.Press(step[1]);
    } else if (step[0] == '^') {
      feed.Press(step[1], TestKeys('x'));
    } else if (step[0] == '-') {
      feed.Release(step[1]);
    } else if (step[0] == '!') {
      feed.Withhold(step[1]);
    }
  }
  take_all();
  for (char key : std::string("dusacxem2pw"))
    if (feed.IsDown(key)) outcome.down += key;
  return outcome;
}

std::string Repeated(const std::string& steps, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += " " + steps;
  return all;
}

struct Case {
  const char* what;
  std::string steps;
  std::vector<Bytes> batches;
  std::string down = "";
};

// Shift held through a flood of taps of grey Down: the buffer takes Shift and 15
// Downs, each Down's break waiting for the next batch; the rest are dropped whole.
std::vector<Bytes> FloodBatches() {
  std::vector<Bytes> batches = {{0x2A, 0xE0, 0x50}};
  for (int i = 0; i < 14; ++i) batches.push_back({0xE0, 0xD0, 0xE0, 0x50});
  batches.push_back({0xE0, 0xD0, 0xAA});
  batches.push_back({0x2D});  // once the program has taken the queue, keys act at once
  return batches;
}

TEST(KeyFeed, EventsBecomeTheKeyboardsBytesAsAPcKeyboardSendsThem) {
  const Case cases[] = {
      {"a press, two repeats and the release of grey Down",
       "+d +d +d -d",
       {{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50}, {0xE0, 0xD0}}},
      {"Shift is a key of its own", "+s +d -d -s", {{0x2A, 0xE0, 0x50}, {0xE0, 0xD0, 0xAA}}},
      {"a release never seen pressed sends nothing", "-d -x", {}},
      {"a repeat of a key never seen going down is a press", "+x -x", {{0x2D}, {0xAD}}},
      {"a press that sends other bytes puts those down, and its release sends their break",
       "^m -m",
       {{0x2D}, {0xAD}}},
      {"a held key's repeats send what its press sent, whatever they would send now",
       "+m ^m -m",
       {{0x32, 0x32}, {0xB2}}},
      {"a key no PC has sends nothing; Pause nothing on its release",
       "+w -w +p -p",
       {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}}},
      {"a batch takes breaks of keys pressed before it, up to a break of its own",
       "+a +x / -a -x +d -d",
       {{0x38, 0x2D}, {0xB8, 0xAD, 0xE0, 0x50}, {0xE0, 0xD0}}},
      {"a batch goes on past a break whose key it did not press",
       "+a +x / +d -x -a +d",
       {{0x38, 0x2D}, {0xE0, 0x50, 0xAD, 0xB8, 0xE0, 0x50}},
       "d"},
      {"focus lost: every key down let go, last pressed first; their releases later send "
       "nothing",
       "+c +u +2 / * -u -c",
       {{0x1D, 0xE0, 0x48, 0x50}, {0xD0, 0xE0, 0xC8, 0x9D}}},
      {"focus lost with nothing held, and twice", "+d -d * *", {{0xE0, 0x50}, {0xE0, 0xD0}}},
      {"a kept key sends nothing for its press, repeats or release; its next press counts",
       "+a !e +e +e -e -a +e -e",
       {{0x38}, {0xB8, 0x1C}, {0x9C}}},
      {"focus lost while Alt-Enter's Enter is kept: the next press of Enter is the reader's",
       "+a !e * -e -a +e",
       {{0x38}, {0xB8, 0x1C}},
       "e"},
      {"a key kept after the reader saw it go down still gets its break",
       "+e / +a !e +e -e -a",
       {{0x1C}, {0x38, 0x9C}, {0xB8}}},
      {"a full buffer drops new makes, and their releases with them",
       "+d" + Repeated("+d", 40) + " +m -d -m / +m",
       {{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0,
         0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50,
         0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50},
        {0xE0, 0xD0},
        {0x32}},
       "m"},
      {"a flood of taps fills the buffer and no more; the key held through it still comes up",
       "+s" + Repeated("+d -d", 200'000) + " -s / +x", FloodBatches(), "x"},
  };
  for (const Case& c : cases) {
    const Outcome got = Feed(c.steps);
    EXPECT_EQ(got.batches, c.batches) << c.what;
    EXPECT_EQ(got.down, c.down) << c.what;
  }
}

}  // namespace
}  // namespace kvt8::kit
