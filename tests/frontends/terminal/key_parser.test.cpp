/*
 * Feeds a terminal's byte streams to KeyParser and checks the keys, event types and query replies
 * that come out. Bytes go in through Feed with a time, and what is left unfinished stays in the
 * parser until more bytes arrive or Expire is called at its deadline. Time is only a number passed
 * in, so timeouts are tested to the millisecond without waiting. Because the parser carries state
 * from one read to the next, cases start with a parser of their own, and many end by checking that
 * nothing is pending. The helpers compare either whole events or just the keys pressed.
 */
#include "frontends/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kvt8::terminal {

// GoogleTest finds PrintTo through the argument's namespace, so it stands outside the anonymous
// one. The int conversion makes the scan code print as a number and not as a character.
void PrintTo(const KeyStroke& k, std::ostream* os) {
  *os << "{" << std::hex << int{k.scan_code} << (k.grey ? " grey" : "") << (k.shift ? " shift" : "")
      << (k.ctrl ? " ctrl" : "") << (k.alt ? " alt" : "") << "}";
}

void PrintTo(const KeyEvent& e, std::ostream* os) {
  PrintTo(e.key, os);
  // Indexed by the enum's value, so the order here must match KeyAction: press, repeat, release,
  // tap.
  constexpr const char* kNames[] = {" press", " repeat", " release", " tap"};
  *os << kNames[static_cast<int>(e.action)];
}

namespace {

using std::chrono::milliseconds;

// The helpers fill KeyStroke by position: scan code, grey, shift, ctrl, alt. Grey tells apart keys
// that share a code: 48 is the arrow when grey and the keypad's 8 when not.
KeyStroke Plain(std::uint8_t scan_code) { return KeyStroke{scan_code}; }
KeyStroke Grey(std::uint8_t scan_code) { return KeyStroke{scan_code, true}; }
KeyStroke Shifted(std::uint8_t scan_code) { return KeyStroke{scan_code, false, true}; }
KeyStroke Ctrl(std::uint8_t scan_code) { return KeyStroke{scan_code, false, false, true}; }
KeyStroke Alt(std::uint8_t scan_code) { return KeyStroke{scan_code, false, false, false, true}; }

// Returns just the events these bytes complete; a sequence cut at the end stays in the parser for
// the next call. The length comes from the string's size, not from a terminator.
std::vector<KeyEvent> FeedEvents(KeyParser& parser, const std::string& bytes,
                                 platform::Nanoseconds at = platform::Nanoseconds(0)) {
  std::vector<KeyEvent> out;
  parser.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at,
              out);
  return out;
}

// The keys pressed (presses, repeats and taps) among `events`, in order.
std::vector<KeyStroke> Pressed(const std::vector<KeyEvent>& events) {
  std::vector<KeyStroke> keys;
  for (const KeyEvent& e : events) {
    if (e.action != KeyAction::kRelease) keys.push_back(e.key);
  }
  return keys;
}

// Drops the event types, so cases that use it can't tell a tap from a press;
// ProtocolFormsCarryTheirEventTypes covers that difference.
std::vector<KeyStroke> FeedAll(KeyParser& parser, const std::string& bytes,
                               platform::Nanoseconds at) {
  return Pressed(FeedEvents(parser, bytes, at));
}

// The keys pressed among what Expire resolves at `now`, appended to `keys`.
void ExpireInto(KeyParser& parser, platform::Nanoseconds now, std::vector<KeyStroke>& keys) {
  std::vector<KeyEvent> events;
  parser.Expire(now, events);
  const std::vector<KeyStroke> pressed = Pressed(events);
  keys.insert(keys.end(), pressed.begin(), pressed.end());
}

KeyEvent Press(KeyStroke k) { return KeyEvent{k, KeyAction::kPress}; }
KeyEvent Repeat(KeyStroke k) { return KeyEvent{k, KeyAction::kRepeat}; }
KeyEvent Release(KeyStroke k) { return KeyEvent{k, KeyAction::kRelease}; }
KeyEvent Tap(KeyStroke k) { return KeyEvent{k, KeyAction::kTap}; }
// Overwrites all three modifiers of its own copy and keeps the scan code and grey, so a modifier
// already set in the argument is lost unless passed again.
KeyStroke With(KeyStroke k, bool shift, bool ctrl, bool alt) {
  k.shift = shift, k.ctrl = ctrl, k.alt = alt;
  return k;
}

struct ParseCase {
  const char* name;
  std::string bytes;
  std::vector<KeyStroke> keys;
};

TEST(KeyParser, SequencesBecomeKeys) {
  // In the modifier forms the second number is one more than a sum of bits: Shift 1, Alt 2, Ctrl
  // 4. So 5 is Ctrl, 3 is Alt and 2 is Shift. Control bytes count letters from 1, so 18 hex is
  // Ctrl-X, but carriage return, tab and backspace give their own keys. In the cases of dropped
  // input, the plain letters around the bad sequence show that reading resumes at the right byte.
  const ParseCase cases[] = {
      {"arrows, normal cursor keys",
       "\x1b[A\x1b[B\x1b[D\x1b[C",
       {Grey(0x48), Grey(0x50), Grey(0x4B), Grey(0x4D)}},
      {"arrows, application cursor keys",
       "\x1bOA\x1bOB\x1bOD\x1bOC",
       {Grey(0x48), Grey(0x50), Grey(0x4B), Grey(0x4D)}},
      {"home and end, every form",
       "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {Grey(0x47), Grey(0x4F), Grey(0x47), Grey(0x4F), Grey(0x47), Grey(0x4F), Grey(0x47),
        Grey(0x4F)}},
      {"page up and down", "\x1b[5~\x1b[6~", {Grey(0x49), Grey(0x51)}},
      {"insert and delete", "\x1b[2~\x1b[3~", {Grey(0x52), Grey(0x53)}},
      {"enter, esc-less controls",
       "\r\t\x7f\b",
       {Plain(0x1C), Plain(0x0F), Plain(0x0E), Plain(0x0E)}},
      {"minus, equals, and plus as the keypad's", "-=+", {Plain(0x0C), Plain(0x0D), Plain(0x4E)}},
      {"m and M", "mM", {Plain(0x32), Shifted(0x32)}},
      {"digits and symbols",
       "1!0)/?",
       {Plain(0x02), Shifted(0x02), Plain(0x0B), Shifted(0x0B), Plain(0x35), Shifted(0x35)}},
      {"letters and space", "qZ ", {Plain(0x10), Shifted(0x2C), Plain(0x39)}},
      {"ctrl letters", "\x01\x18\x11", {Ctrl(0x1E), Ctrl(0x2D), Ctrl(0x10)}},
      {"alt letters",
       "\x1bx\x1bq\x1bZ",
       {Alt(0x2D), Alt(0x10), KeyStroke{0x2C, false, true, false, true}}},
      {"keypad in application mode",
       "\x1bOm\x1bOk\x1bOM\x1bOj\x1bOo",
       {Plain(0x4A), Plain(0x4E), Grey(0x1C), Plain(0x37), Grey(0x35)}},
      {"keypad digits",
       "\x1bOp\x1bOq\x1bOu\x1bOx\x1bOy",
       {Plain(0x52), Plain(0x4F), Plain(0x4C), Plain(0x48), Plain(0x49)}},
      {"function keys",
       "\x1bOP\x1b[15~\x1b[21~\x1b[24~",
       {Plain(0x3B), Plain(0x3F), Plain(0x44), Plain(0x58)}},
      {"modifier forms",
       "\x1b[1;5A\x1b[1;3B\x1b[5;2~",
       {KeyStroke{0x48, true, false, true}, KeyStroke{0x50, true, false, false, true},
        KeyStroke{0x49, true, true}}},
      {"unknown sequences are dropped whole",
       "\x1b[200~\x1b[?1;2c\x1b[99x\x1b[1;2;3;4;5Zk\x1bOX",
       {Plain(0x25)}},
      {"intermediate bytes drop a sequence", "\x1b[ qa", {Plain(0x1E)}},
      {"overlong parameters are dropped", "\x1b[11111111111111111111111111111~b", {Plain(0x30)}},
      {"numbers too large for an int saturate and name no key",
       "\x1b[9999999999A\x1b[1;9999999999B\x1b[9999999999999999~\x1b[1;2147483648Ck",
       {Plain(0x25)}},
      {"non-ASCII characters are skipped",
       "\xc3\xa9z\xe2\x96\xbaz\xf0\x9f\x98\x80z",
       {Plain(0x2C), Plain(0x2C), Plain(0x2C)}},
      {"a control byte cuts a sequence short", "\x1b[1\rq", {Plain(0x1C), Plain(0x10)}},
      {"two escapes: the first is Esc", "\x1b\x1b[A", {Plain(0x01), Grey(0x48)}},
  };
  for (const ParseCase& c : cases) {
    KeyParser parser;
    EXPECT_EQ(FeedAll(parser, c.bytes, platform::Nanoseconds(0)), c.keys) << c.name;
    // Nothing may be left waiting after a complete input, or the next key typed would be read as
    // the rest of an old sequence.
    EXPECT_FALSE(parser.Pending()) << c.name;
  }
}

// A terminal's strings are read to their end and dropped, whatever they hold: an
// "x" after ESC X is no Alt-X, an "m" in a reply toggles no music.
TEST(KeyParser, StringControlsAreDroppedWhole) {
  // Each input closes with a z, scan code 2C, which proves that keys are read again once the
  // string is over. In the length case exactly kStringLimit bytes of text are swallowed, so the m
  // after them is already a key.
  const ParseCase cases[] = {
      {"SOS with ST", "\x1bXx\x1b\\z", {Plain(0x2C)}},
      {"DCS reply with an m", "\x1bP1$r0m\x1b\\z", {Plain(0x2C)}},
      {"PM and APC", "\x1b^mq\x1b\\\x1b_Gm=1;x\x1b\\z", {Plain(0x2C)}},
      {"OSC ended by BEL", "\x1b]11;rgb:ffff/0000/mmmm\az", {Plain(0x2C)}},
      {"OSC ended by ST", "\x1b]2;mix\x1b\\z", {Plain(0x2C)}},
      {"BEL does not end a DCS", "\x1bPm\am\x1b\\z", {Plain(0x2C)}},
      {"8-bit DCS, SOS, PM, APC, OSC with 9Ch",
       "\x90m\x9c\x98x\x9c\x9em\x9c\x9fm\x9c\x9dm\az",
       {Plain(0x2C)}},
      {"8-bit string ended by ESC \\", "\x90qm\x1b\\z", {Plain(0x2C)}},
      // In a string begun by ESC the terminal writes UTF-8: U+00DC is C3 9C.
      {"9Ch inside a 7-bit string is text", "\x1b]2;\xc3\x9cm\x1b\\z", {Plain(0x2C)}},
      {"CAN and SUB cancel a string", "\x1bPmm\x18z\x1bXxx\x1az", {Plain(0x2C), Plain(0x2C)}},
      {"another ESC ends the string and is a sequence",
       "\x1bPmm\x1b[Az",
       {Grey(0x48), Plain(0x2C)}},
      {"a string's length is bounded",
       "\x1bX" + std::string(KeyParser::kStringLimit, 'x') + "mz",
       {Plain(0x32), Plain(0x2C)}},
  };
  for (const ParseCase& c : cases) {
    KeyParser parser;
    EXPECT_EQ(FeedAll(parser, c.bytes, platform::Nanoseconds(0)), c.keys) << c.name;
    EXPECT_FALSE(parser.Pending()) << c.name;
    KeyParser meta;  // the same where 8-bit meta is on
    // With 8-bit meta on, high bytes can be Alt keys, so this second pass shows that the bytes
    // opening, filling and closing a string are still not taken for keys.
    meta.SetEightBitMeta(true);
    EXPECT_EQ(FeedAll(meta, c.bytes, platform::Nanoseconds(0)), c.keys) << c.name << ", 8-bit meta";
  }
}

// A link that holds a string's bytes back cuts it anywhere, just before the "\" of
// its ST too: a pause inside a string, longer than the Esc timeout but within the
// string's own, neither ends it nor makes its ESC a key (an Esc would close the
// viewer).
TEST(KeyParser, AStringCutByAPauseLongerThanTheEscTimeoutIsStillOneString) {
  struct SplitCase {
    const char* name;
    std::string before, after;  // the two reads
    platform::Nanoseconds pause;
    std::vector<KeyStroke> keys;
  };
  // This case needs kEscapeTimeout plus 20 ms to stay below kStringTimeout; changing either
  // constant must keep that gap.
  const auto pause_past_esc = KeyParser::kEscapeTimeout + milliseconds(20);
  const auto longest_pause = KeyParser::kStringTimeout - milliseconds(1);
  // The case at exactly kStringTimeout shows that the limit itself counts as expired: the held ESC
  // comes out as Esc (01), and the later bytes are plain keys, backslash (2B) and z (2C). One
  // millisecond less and the same backslash would still finish the string.
  const SplitCase cases[] = {
      {"OSC cut before the \\ of its ST",
       "\x1b]11;rgb:ffff/0000/mmmm\x1b",
       "\\z",
       pause_past_esc,
       {Plain(0x2C)}},
      {"DCS reply cut before the \\", "\x1bP1$r0m\x1b", "\\z", longest_pause, {Plain(0x2C)}},
      {"8-bit DCS cut before the \\", "\x90m\x1b", "\\z", longest_pause, {Plain(0x2C)}},
      {"OSC cut inside its text", "\x1b]2;mi", "x\x1b\\z", longest_pause, {Plain(0x2C)}},
      {"OSC cut before its BEL", "\x1b]2;mix", "\az", longest_pause, {Plain(0x2C)}},
      {"a pause as long as the string's timeout: Esc, then keys",
       "\x1b]2;mix\x1b",
       "\\z",
       KeyParser::kStringTimeout,
       {Plain(0x01), Plain(0x2B), Plain(0x2C)}},
      {"an ESC in the string then a sequence, late",
       "\x1bPm\x1b",
       "[Az",
       longest_pause,
       {Grey(0x48), Plain(0x2C)}},
  };
  for (const bool meta : {false, true}) {
    for (const SplitCase& c : cases) {
      KeyParser parser;
      parser.SetEightBitMeta(meta);
      std::vector<KeyStroke> keys = FeedAll(parser, c.before, milliseconds(0));
      // As a terminal host reads: what has timed out is resolved before the read.
      ExpireInto(parser, c.pause, keys);
      // The second read carries the same time as the Expire before it, so what this read finds
      // depends on whether the string survived that call.
      const auto after = FeedAll(parser, c.after, c.pause);
      keys.insert(keys.end(), after.begin(), after.end());
      EXPECT_EQ(keys, c.keys) << c.name << (meta ? ", 8-bit meta" : "");
      EXPECT_FALSE(parser.Pending()) << c.name;
    }
  }
}

// A string that never ends is given up once nothing of it has come for the
// string's timeout: the introducer alone (a legacy terminal's Alt-Shift-X) quits
// nothing, and what is typed afterwards is read again.
TEST(KeyParser, AnUnendedStringIsGivenUpAtTheTimeout) {
  KeyParser parser;
  std::vector<KeyStroke> out = FeedAll(parser, "\x1bX", milliseconds(0));
  // Bytes inside the string restart its timeout: the deadline asserted below counts from 30 ms,
  // when these came, not from 0, when the string began.
  const auto more = FeedAll(parser, "xm", milliseconds(30));  // still within it
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(parser.Deadline(), milliseconds(30) + KeyParser::kStringTimeout);
  ExpireInto(parser, milliseconds(30) + KeyParser::kStringTimeout - milliseconds(1), out);
  EXPECT_TRUE(parser.Pending());
  // At the deadline itself the string is given up. Its introducer and the text read so far vanish
  // without a key, which is why the output is still empty.
  ExpireInto(parser, milliseconds(30) + KeyParser::kStringTimeout, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(parser.Pending());
  EXPECT_EQ(FeedAll(parser, "m", milliseconds(1000)), std::vector<KeyStroke>{Plain(0x32)});
  // An ESC last in the string, alone at the timeout, is the Esc key.
  std::vector<KeyStroke> esc = FeedAll(parser, "\x1bPm\x1b", milliseconds(2000));
  // A trailing ESC is the exception to dropping everything: it may have been the start of the
  // string's end or a key press, and the timeout settles it as a key while the m before it is
  // still dropped.
  ExpireInto(parser, milliseconds(2000) + KeyParser::kStringTimeout, esc);
  EXPECT_EQ(esc, std::vector<KeyStroke>{Plain(0x01)});
}

struct EventCase {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> events;
};

// The forms of the kitty keyboard protocol and of xterm's modifyOtherKeys, with
// what each event does; the legacy forms, which report no release, as taps.
TEST(KeyParser, ProtocolFormsCarryTheirEventTypes) {
  // In the CSI u form the numbers are the character code, then one plus the modifier bits, then
  // after a colon the event type: 1 press, 2 repeat, 3 release. For 49;8:3 the code is the digit
  // 1, 8 less 1 is 7, which is Shift, Alt and Ctrl, and 3 is a release. Lock bits such as 64 in 65
  // are ignored. In modifyOtherKeys a leading 27 is followed by the modifiers and then the code,
  // so 27;5;109 is Ctrl-M.
  const EventCase cases[] = {
      {"text key: press, repeat, release",
       "\x1b[97u\x1b[97;1:2u\x1b[97;1:3u",
       {Press(Plain(0x1E)), Repeat(Plain(0x1E)), Release(Plain(0x1E))}},
      {"modifier bits",
       "\x1b[109;5u\x1b[120;3u\x1b[61;2u\x1b[49;8:3u",
       {Press(Ctrl(0x32)), Press(Alt(0x2D)), Press(Shifted(0x0D)),
        Release(With(Plain(0x02), true, true, true))}},
      {"meta and super are Alt: 9 is xterm's meta and kitty's super, 33 kitty's meta",
       "\x1b[120;9u\x1b[120;33u\x1b[27;9;113~\x1b[1;10B\x1b[113;33:3u",
       {Press(Alt(0x2D)), Press(Alt(0x2D)), Press(Alt(0x10)),
        Press(With(Grey(0x50), true, false, true)), Release(Alt(0x10))}},
      {"lock bits are no modifier",
       "\x1b[97;65u\x1b[97;129u",
       {Press(Plain(0x1E)), Press(Plain(0x1E))}},
      {"enter, esc, tab, backspace as codes",
       "\x1b[13u\x1b[27u\x1b[9u\x1b[127u",
       {Press(Plain(0x1C)), Press(Plain(0x01)), Press(Plain(0x0F)), Press(Plain(0x0E))}},
      {"keypad keys apart from the grey ones",
       "\x1b[57413u\x1b[57412u\x1b[57419u\x1b[57407u\x1b[57414u\x1b[57423;1:3u",
       {Press(Plain(0x4E)), Press(Plain(0x4A)), Press(Plain(0x48)), Press(Plain(0x48)),
        Press(Grey(0x1C)), Release(Plain(0x47))}},
      {"modifier keys' own events, without their bits",
       "\x1b[57441;2u\x1b[57441;2:3u\x1b[57448;5u\x1b[57443;3:3u",
       {Press(Plain(0x2A)), Release(Plain(0x2A)), Press(Grey(0x1D)), Release(Plain(0x38))}},
      {"cursor keys with event types",
       "\x1b[A\x1b[1;1:2A\x1b[1;1:3A\x1b[1;2:3B",
       {Press(Grey(0x48)), Repeat(Grey(0x48)), Release(Grey(0x48)),
        Release(With(Grey(0x50), true, false, false))}},
      {"tilde keys with event types",
       "\x1b[5;1:3~\x1b[6;5:2~\x1b[13;1:3~",
       {Release(Grey(0x49)), Repeat(With(Grey(0x51), false, true, false)), Release(Plain(0x3D))}},
      {"modifyOtherKeys",
       "\x1b[27;5;109~\x1b[27;3;120~\x1b[27;5;13~\x1b[27;2;65~",
       {Press(Ctrl(0x32)), Press(Alt(0x2D)), Press(Ctrl(0x1C)), Press(Shifted(0x1E))}},
      {"unknown codes and event types name no key",
       "\x1b[57358u\x1b[1114111u\x1b[97;1:4u\x1b[97:65:1:2u\x1b[>1u",
       {}},
      {"answers to queries are no keys", "\x1b[?11u\x1b[?62;22c", {}},
      {"legacy forms are taps, CSI forms presses",
       "a\x1bx\x1bOA\x1b[B",
       {Tap(Plain(0x1E)), Tap(Alt(0x2D)), Tap(Grey(0x48)), Press(Grey(0x50))}},
  };
  for (const EventCase& c : cases) {
    KeyParser parser;
    EXPECT_EQ(FeedEvents(parser, c.bytes), c.events) << c.name;
    EXPECT_FALSE(parser.Pending()) << c.name;
  }
}

TEST(KeyParser, RepliesToTheKeyboardQueriesAreNotedByRound) {
  using Flags = std::optional<std::uint32_t>;
  // A round is what arrives up to and including a device attributes answer, and kitty flags belong
  // to the round they precede. With flags 0, attributes, flags 11, attributes, the slots hold 0
  // and 11. The count stops at two: in the case with three attributes answers the 11 before the
  // third is not stored, and the second slot stays empty.
  struct Case {
    std::string bytes;
    int rounds;
    Flags first, second;
  } cases[] = {
      {"", 0, std::nullopt, std::nullopt},
      {"\x1b[?0u", 0, std::nullopt, std::nullopt},  // a round ends with the attributes
      {"\x1b[?0u\x1b[?62;22c", 1, 0, std::nullopt},
      {"\x1b[?1;2c", 1, std::nullopt, std::nullopt},
      {"\x1b[?0u\x1b[?62c\x1b[?11u\x1b[?62c", 2, 0, 11},
      {"\x1b[?62c\x1b[?0u\x1b[?62c", 2, std::nullopt, 0},  // flags after the first attributes
      {"\x1b[?0u\x1b[?62c\x1b[?62c\x1b[?11u\x1b[?62c", 2, 0, std::nullopt},  // kept: two rounds
      {"j\x1b[?0uk\x1b[?64;1c", 1, 0, std::nullopt},  // keys typed meanwhile are keys still
      {"\x1b[?64;1;2;6;9;15;18;21;22c", 1, std::nullopt, std::nullopt},  // xterm's long answer
      {"\x1b[?0u\x1b[?65;1;9;15;21;22;28;29c", 1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    KeyParser parser;
    FeedEvents(parser, c.bytes);
    const KeyParser::Replies& r = parser.TerminalReplies();
    EXPECT_EQ(r.device_attributes, c.rounds) << c.bytes;
    EXPECT_EQ(r.kitty_flags[0], c.first) << c.bytes;
    EXPECT_EQ(r.kitty_flags[1], c.second) << c.bytes;
  }
  KeyParser parser;
  // Replies arriving between two typed letters are taken out without disturbing them: just j (24)
  // and k (25) come out.
  EXPECT_EQ(FeedEvents(parser, "j\x1b[?0uk\x1b[?64;1c"),
            (std::vector<KeyEvent>{Tap(Plain(0x24)), Tap(Plain(0x25))}));
}

// DECRQM's answers, "CSI ? mode ; state $ y", among keys and the other answers.
TEST(KeyParser, ModeReportsAreNotedAndNeverKeys) {
  using State = std::optional<std::uint32_t>;
  // An empty state in the expected list means that no report may have been noted for that mode.
  // This differs from a state of 0, which is a real answer and is kept.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::uint32_t, State>> expected;  // mode, state reported
    std::vector<KeyEvent> keys;
  } cases[] = {
      {"meta-sends-escape set, the cursor reset",
       "\x1b[?1036;1$y\x1b[?25;2$y",
       {{1036, 1}, {25, 2}, {7, {}}},
       {}},
      {"not recognised", "\x1b[?1049;0$y", {{1049, 0}}, {}},
      {"a later report replaces the first", "\x1b[?1036;2$y\x1b[?1036;1$y", {{1036, 1}}, {}},
      {"with the attributes and keys around",
       "j\x1b[?1036;1$y\x1b[?62ck",
       {{1036, 1}},
       {Tap(Plain(0x24)), Tap(Plain(0x25))}},
      {"an ANSI mode's report is not a DEC one", "\x1b[4;1$y", {{4, {}}}, {}},
      {"no state: nothing noted", "\x1b[?1036$y", {{1036, {}}}, {}},
      {"the $ before the numbers is no report", "\x1b[?$1036;1y", {{1036, {}}}, {}},
      {"two intermediates", "\x1b[?1036;1$$y", {{1036, {}}}, {}},
      {"a $ in an SS3 key drops it whole", "\x1bO$Ak", {}, {Tap(Plain(0x25))}},
      {"another final byte after $ is no report and no key",
       "\x1b[?1036;1$pk",
       {{1036, {}}},
       {Tap(Plain(0x25))}},
  };
  for (const Case& c : cases) {
    KeyParser parser;
    EXPECT_EQ(FeedEvents(parser, c.bytes), c.keys) << c.name;
    for (const auto& [mode, state] : c.expected) {
      EXPECT_EQ(parser.TerminalReplies().ModeState(mode), state) << c.name << ", mode " << mode;
    }
  }
  // Only the first few modes are kept, however many a terminal reports.
  KeyParser parser;
  std::string many;
  // Reports modes 1 to 100, more than the parser has room for. The first ones stay and the later
  // ones are ignored, so mode 1 can be looked up and mode 100 can't.
  for (int mode = 1; mode <= 100; ++mode) many += "\x1b[?" + std::to_string(mode) + ";1$y";
  FeedEvents(parser, many);
  EXPECT_EQ(parser.TerminalReplies().mode_count, KeyParser::kModeReportsKept);
  EXPECT_EQ(parser.TerminalReplies().ModeState(1), 1u);
  EXPECT_FALSE(parser.TerminalReplies().ModeState(100));
}

TEST(KeyParser, EightBitMetaIsAltWhereSwitchedOn) {
  // An 8-bit meta character is the ASCII one plus 80 hex: F8 less 80 is 78, the letter x, and D8
  // gives 58, a capital X, hence Shift. It may arrive as one raw byte or as its UTF-8 pair. Values
  // from 80 to 9F would give control codes and yield no key. The literal after E1 is split because
  // a hex escape takes in every hex digit that follows, and the a would become part of it.
  const EventCase cases[] = {
      {"UTF-8 U+00F8 is Alt-x, U+00F1 Alt-q", "\xc3\xb8\xc3\xb1", {Tap(Alt(0x2D)), Tap(Alt(0x10))}},
      {"with Shift: U+00D8 is Alt-X", "\xc3\x98", {Tap(With(Plain(0x2D), true, false, true))}},
      {"U+00A0 is Alt-space, U+00AD Alt-minus",
       "\xc2\xa0\xc2\xad",
       {Tap(Alt(0x39)), Tap(Alt(0x0C))}},
      {"raw bytes", "\xf8\xb1\xad", {Tap(Alt(0x2D)), Tap(Alt(0x02)), Tap(Alt(0x0C))}},
      {"a lead byte with no continuation is a meta key",
       "\xe1"
       "a\xc3\x1b[A",
       {Tap(Alt(0x1E)), Tap(Plain(0x1E)), Tap(With(Plain(0x2E), true, false, true)),
        Press(Grey(0x48))}},
      {"other characters are skipped",
       "\xc2\x80\xc4\x80\xe2\x96\xba\xf0\x9f\x98\x80z",
       {Tap(Plain(0x2C))}},
      {"C1 bytes are no key", "\x9b\x8f", {}},
  };
  for (const EventCase& c : cases) {
    KeyParser parser;
    parser.SetEightBitMeta(true);
    EXPECT_EQ(FeedEvents(parser, c.bytes), c.events) << c.name;
    EXPECT_FALSE(parser.Pending()) << c.name;
    KeyParser off;
    // A parser without the switch must not report Alt for any of these same bytes, though it may
    // still deliver the plain keys among them.
    for (const KeyEvent& e : FeedEvents(off, c.bytes)) EXPECT_FALSE(e.key.alt) << c.name;
  }
}

TEST(KeyParser, ALoneLeadByteUnderEightBitMetaIsResolvedAtTheTimeout) {
  KeyParser parser;
  parser.SetEightBitMeta(true);
  // F1 can open a longer UTF-8 character, so the parser holds it back. When the timeout passes
  // with nothing after it, it is read as meta: F1 less 80 is 71, the letter q.
  EXPECT_TRUE(FeedEvents(parser, "\xf1", milliseconds(10)).empty());
  ASSERT_EQ(parser.Deadline(), milliseconds(10) + KeyParser::kEscapeTimeout);
  std::vector<KeyEvent> out;
  parser.Expire(milliseconds(10) + KeyParser::kEscapeTimeout, out);
  EXPECT_EQ(out, std::vector<KeyEvent>{Tap(Alt(0x10))});
  EXPECT_FALSE(parser.Pending());
}

TEST(KeyParser, SequenceSplitAcrossReadsCompletesOnItsLastByte) {
  const std::string sequences[] = {"\x1b[A", "\x1bOm",          "\x1b[5~",        "\x1b[1;5B",
                                   "\x1bx",  "\x1b[57413;1:3u", "\x1b[27;5;109~", "\x1b[1;2:2A"};
  for (const std::string& s : sequences) {
    KeyParser whole;
    const auto expected = FeedEvents(whole, s);
    // Each sequence must stand for exactly one event, since the loop below expects nothing from
    // the first part of a cut and everything from the second.
    ASSERT_EQ(expected.size(), 1u);
    // The cuts run from 1 to one less than the length, so neither part is empty. ESC [ A is cut
    // after ESC and after the bracket, and in both places the parser must wait and not give Esc or
    // Alt-[ early.
    for (std::size_t cut = 1; cut < s.size(); ++cut) {
      KeyParser parser;
      EXPECT_TRUE(FeedEvents(parser, s.substr(0, cut)).empty());
      EXPECT_TRUE(parser.Pending());
      EXPECT_EQ(FeedEvents(parser, s.substr(cut), milliseconds(10)), expected) << "cut at " << cut;
    }
  }
  KeyParser meta;  // a UTF-8 meta character cut after its lead byte
  meta.SetEightBitMeta(true);
  EXPECT_TRUE(FeedEvents(meta, "\xc3").empty());
  EXPECT_EQ(FeedEvents(meta, "\xb8", milliseconds(10)), std::vector<KeyEvent>{Tap(Alt(0x2D))});
}

TEST(KeyParser, LoneEscapeIsEscOnceItsTimeoutPasses) {
  KeyParser parser;
  EXPECT_TRUE(FeedAll(parser, "\x1b", milliseconds(100)).empty());
  ASSERT_TRUE(parser.Deadline().has_value());
  EXPECT_EQ(*parser.Deadline(), milliseconds(100) + KeyParser::kEscapeTimeout);

  std::vector<KeyStroke> out;
  // One millisecond before the deadline the ESC is still held, since a following byte could make
  // it a sequence or an Alt key. At the deadline it becomes Esc and the deadline is cleared.
  ExpireInto(parser, *parser.Deadline() - milliseconds(1), out);
  EXPECT_TRUE(out.empty());
  ExpireInto(parser, *parser.Deadline(), out);
  EXPECT_EQ(out, std::vector<KeyStroke>{Plain(0x01)});
  EXPECT_FALSE(parser.Deadline().has_value());
}

TEST(KeyParser, EscapeThenLetterAfterTheTimeoutIsTwoKeysNotAlt) {
  KeyParser parser;
  std::vector<KeyStroke> out = FeedAll(parser, "\x1b", milliseconds(0));
  // Expire must run before the x is fed. It turns the held ESC into a key of its own, so the x is
  // no longer joined to it as Alt-x.
  ExpireInto(parser, KeyParser::kEscapeTimeout, out);
  const auto later = FeedAll(parser, "x", KeyParser::kEscapeTimeout + milliseconds(5));
  out.insert(out.end(), later.begin(), later.end());
  EXPECT_EQ(out, (std::vector<KeyStroke>{Plain(0x01), Plain(0x2D)}));
}

TEST(KeyParser, BareIntroducersAtTheTimeoutAreAltKeys) {
  // ESC [ and ESC O open sequences, but they are also what a terminal sends for Alt-[ and
  // Alt-Shift-O. When nothing follows by the timeout the second reading wins. Once a parameter has
  // come, as in the last case, it can't be such a key and gives nothing.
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
    ExpireInto(parser, KeyParser::kEscapeTimeout, out);
    EXPECT_EQ(out, c.keys);
    EXPECT_FALSE(parser.Pending());
  }
}

}  // namespace
}  // namespace kvt8::terminal
