#include "frontends/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kvt8::terminal {

void PrintTo(const KeyStroke& k, std::ostream* os) {
  *os << "{" << std::hex << int{k.scan_code} << (k.grey ? " grey" : "") << (k.shift ? " shift" : "")
      << (k.ctrl ? " ctrl" : "") << (k.alt ? " alt" : "") << "}";
}

namespace {

using std::chrono::milliseconds;

KeyStroke Plain(std::uint8_t scan_code) { return KeyStroke{scan_code}; }
KeyStroke Grey(std::uint8_t scan_code) { return KeyStroke{scan_code, true}; }
KeyStroke Shifted(std::uint8_t scan_code) { return KeyStroke{scan_code, false, true}; }
KeyStroke Ctrl(std::uint8_t scan_code) { return KeyStroke{scan_code, false, false, true}; }
KeyStroke Alt(std::uint8_t scan_code) { return KeyStroke{scan_code, false, false, false, true}; }

std::vector<KeyStroke> FeedAll(KeyParser& parser, const std::string& bytes, platform::Nanoseconds at) {
  std::vector<KeyStroke> out;
  parser.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at, out);
  return out;
}

struct ParseCase {
  const char* name;
  std::string bytes;
  std::vector<KeyStroke> keys;
};

TEST(KeyParser, SequencesBecomeKeys) {
  const ParseCase cases[] = {
      {"arrows, normal cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C",
       {Grey(0x48), Grey(0x50), Grey(0x4B), Grey(0x4D)}},
      {"arrows, application cursor keys", "\x1bOA\x1bOB\x1bOD\x1bOC",
       {Grey(0x48), Grey(0x50), Grey(0x4B), Grey(0x4D)}},
      {"home and end, every form", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {Grey(0x47), Grey(0x4F), Grey(0x47), Grey(0x4F), Grey(0x47), Grey(0x4F), Grey(0x47), Grey(0x4F)}},
      {"page up and down", "\x1b[5~\x1b[6~", {Grey(0x49), Grey(0x51)}},
      {"insert and delete", "\x1b[2~\x1b[3~", {Grey(0x52), Grey(0x53)}},
      {"enter, esc-less controls", "\r\t\x7f\b", {Plain(0x1C), Plain(0x0F), Plain(0x0E), Plain(0x0E)}},
      {"minus, equals, plus", "-=+", {Plain(0x0C), Plain(0x0D), Shifted(0x0D)}},
      {"m and M", "mM", {Plain(0x32), Shifted(0x32)}},
      {"digits and symbols", "1!0)/?", {Plain(0x02), Shifted(0x02), Plain(0x0B), Shifted(0x0B), Plain(0x35), Shifted(0x35)}},
      {"letters and space", "qZ ", {Plain(0x10), Shifted(0x2C), Plain(0x39)}},
      {"ctrl letters", "\x01\x18\x11", {Ctrl(0x1E), Ctrl(0x2D), Ctrl(0x10)}},
      {"alt letters", "\x1bx\x1bq\x1bX", {Alt(0x2D), Alt(0x10), KeyStroke{0x2D, false, true, false, true}}},
      {"keypad in application mode", "\x1bOm\x1bOk\x1bOM\x1bOj\x1bOo",
       {Plain(0x4A), Plain(0x4E), Grey(0x1C), Plain(0x37), Grey(0x35)}},
      {"keypad digits", "\x1bOp\x1bOq\x1bOu\x1bOx\x1bOy", {Plain(0x52), Plain(0x4F), Plain(0x4C), Plain(0x48), Plain(0x49)}},
      {"function keys", "\x1bOP\x1b[15~\x1b[21~\x1b[24~", {Plain(0x3B), Plain(0x3F), Plain(0x44), Plain(0x58)}},
      {"modifier forms", "\x1b[1;5A\x1b[1;3B\x1b[5;2~",
       {KeyStroke{0x48, true, false, true}, KeyStroke{0x50, true, false, false, true},
        KeyStroke{0x49, true, true}}},
      {"unknown sequences are dropped whole", "\x1b[200~\x1b[?1;2c\x1b[99x\x1b[1;2;3;4;5Zk\x1bOX",
       {Plain(0x25)}},
      {"intermediate bytes drop a sequence", "\x1b[ qa", {Plain(0x1E)}},
      {"overlong parameters are dropped", "\x1b[11111111111111111111111111111~b", {Plain(0x30)}},
      {"numbers too large for an int saturate and name no key",
       "\x1b[9999999999A\x1b[1;9999999999B\x1b[9999999999999999~\x1b[1;2147483648Ck", {Plain(0x25)}},
      {"non-ASCII characters are skipped", "\xc3\xa9z\xe2\x96\xbaz\xf0\x9f\x98\x80z",
       {Plain(0x2C), Plain(0x2C), Plain(0x2C)}},
      {"a control byte cuts a sequence short", "\x1b[1\rq", {Plain(0x1C), Plain(0x10)}},
      {"two escapes: the first is Esc", "\x1b\x1b[A", {Plain(0x01), Grey(0x48)}},
  };
  for (const ParseCase& c : cases) {
    KeyParser parser;
    EXPECT_EQ(FeedAll(parser, c.bytes, platform::Nanoseconds(0)), c.keys) << c.name;
    EXPECT_FALSE(parser.Pending()) << c.name;
  }
}

TEST(KeyParser, SequenceSplitAcrossReadsCompletesOnItsLastByte) {
  const std::string sequences[] = {"\x1b[A", "\x1bOm", "\x1b[5~", "\x1b[1;5B", "\x1bx"};
  for (const std::string& s : sequences) {
    KeyParser whole;
    const auto expected = FeedAll(whole, s, platform::Nanoseconds(0));
    ASSERT_EQ(expected.size(), 1u);
    for (std::size_t cut = 1; cut < s.size(); ++cut) {
      KeyParser parser;
      EXPECT_TRUE(FeedAll(parser, s.substr(0, cut), milliseconds(0)).empty());
      EXPECT_TRUE(parser.Pending());
      EXPECT_EQ(FeedAll(parser, s.substr(cut), milliseconds(10)), expected) << "cut at " << cut;
    }
  }
}

TEST(KeyParser, LoneEscapeIsEscOnceItsTimeoutPasses) {
  KeyParser parser;
  EXPECT_TRUE(FeedAll(parser, "\x1b", milliseconds(100)).empty());
  ASSERT_TRUE(parser.Deadline().has_value());
  EXPECT_EQ(*parser.Deadline(), milliseconds(100) + KeyParser::kEscapeTimeout);

  std::vector<KeyStroke> out;
  parser.Expire(*parser.Deadline() - milliseconds(1), out);
  EXPECT_TRUE(out.empty());
  parser.Expire(*parser.Deadline(), out);
  EXPECT_EQ(out, std::vector<KeyStroke>{Plain(0x01)});
  EXPECT_FALSE(parser.Deadline().has_value());
}

TEST(KeyParser, EscapeThenLetterAfterTheTimeoutIsTwoKeysNotAlt) {
  KeyParser parser;
  std::vector<KeyStroke> out = FeedAll(parser, "\x1b", milliseconds(0));
  parser.Expire(KeyParser::kEscapeTimeout, out);
  const auto later = FeedAll(parser, "x", KeyParser::kEscapeTimeout + milliseconds(5));
  out.insert(out.end(), later.begin(), later.end());
  EXPECT_EQ(out, (std::vector<KeyStroke>{Plain(0x01), Plain(0x2D)}));
}

TEST(KeyParser, BareIntroducersAtTheTimeoutAreAltKeys) {
  struct Case {
    std::string bytes;
    std::vector<KeyStroke> keys;
  } cases[] = {
      {"\x1b[", {Alt(0x1A)}},
      {"\x1bO", {KeyStroke{0x18, false, true, false, true}}},
      {"\x1b[1;", {}},  // an unfinished sequence is dropped, never half delivered
  };
  for (const Case& c : cases) {
    KeyParser parser;
    std::vector<KeyStroke> out = FeedAll(parser, c.bytes, milliseconds(0));
    parser.Expire(KeyParser::kEscapeTimeout, out);
    EXPECT_EQ(out, c.keys);
    EXPECT_FALSE(parser.Pending());
  }
}

}  // namespace
}  // namespace kvt8::terminal
