/*
 * Keeps the table of the reader's keys and renders it as --help text, Markdown and troff. The
 * three renderers walk the same groups through ReaderKeys, so an edit to an entry or to the order
 * shows in each form. Only the help text takes extra groups and wraps its lines, which is why it
 * measures the key names before it writes anything.
 */
#include "frontends/kit/key_help.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kvt8::kit {
namespace {

// The count must follow the entries: too small does not compile, too large leaves an empty entry
// that the forms would print.
constexpr std::array<KeyHelp, 4> kMenuKeys{{
    {"Up, Down", "move the highlight bar; it wraps around"},
    {"Enter, Right", "open a section or an article"},
    {"Esc, Left", "close a submenu"},
    {"Alt-X, Alt-Q", "leave at once; the last section's chain of confirmations leaves too"},
}};

constexpr std::array<KeyHelp, 3> kMusicKeys{{
    {"minus, keypad minus", "make the music quieter"},
    {"equals, keypad plus", "make the music louder"},
    {"M", "switch the music off and on"},
}};

constexpr std::array<KeyHelp, 4> kViewerKeys{{
    {"Up, Down", "scroll one line (the grey cursor keys)"},
    {"PgUp, PgDn", "scroll one page"},
    {"Home, End", "go to the first line, or to the last page"},
    {"Esc, Enter, Left", "go back to the menu, with its submenus as they were"},
}};

// The groups only refer to the arrays above, which live for the whole program, so ReaderKeys can
// hand out a span freely.
constexpr std::array<KeyHelpGroup, 3> kReaderKeys{{
    {"Menus", kMenuKeys},
    {"Music, in the menus", kMusicKeys},
    {"Viewer", kViewerKeys},
}};

// Before the groups, in every form: what a key's name means on any layout.
constexpr std::string_view kLabelsNote =
    "Keys are named by their labels in your layout: the key labelled M is M wherever "
    "the layout puts it. A plus key of its own, as on German keyboards, counts as keypad "
    "plus.";

// Counts the whole line, indentation included.
constexpr std::size_t kHelpColumns = 80;
constexpr std::size_t kHelpIndent = 4;  // an entry's keys, under its group's name

// `text` as words filling lines of `width` columns at most, the first after
// `first_prefix`, the rest after `prefix` (both as wide as the column they start).
std::string Wrapped(std::string_view text, const std::string& first_prefix,
                    const std::string& prefix, std::size_t width) {
  // Words are never split; one longer than the room left on a fresh line runs past the width.
  // Empty text still gives the prefix and a line break.
  std::string out = first_prefix;
  std::size_t line_length = first_prefix.size();
  bool line_empty = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // The 1 is the space before the word. At width 80 and length 70, a word of 9 letters just fits
    // and one of 10 starts a new line.
    if (!line_empty && line_length + 1 + word.size() > width) {
      out += "\n" + prefix;
      line_length = prefix.size();
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++line_length;
    }
    out += word;
    line_length += word.size();
    line_empty = false;
  }
  return out + "\n";
}

// Troff takes a "-" as a hyphen; the keys' names want the minus sign.
std::string ForTroff(std::string_view text) {
  // Only "-" is escaped, turning "Alt-X" into "Alt\-X"; a backslash in the table would reach troff
  // as it is.
  std::string out;
  for (char c : text) {
    if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

std::string AsSentence(std::string_view action) {
  std::string sentence(action);
  if (!sentence.empty()) {
    // The cast matters because toupper is undefined for a negative char.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  }
  return sentence + ".";
}

}  // namespace

std::span<const KeyHelpGroup> ReaderKeys() { return kReaderKeys; }

std::string KeysForHelp(std::span<const KeyHelpGroup> extra) {
  std::size_t width = 0;
  // The extra groups are measured too, so a front end's own keys share the column.
  for (const auto groups : {ReaderKeys(), extra}) {
    for (const KeyHelpGroup& group : groups) {
      for (const KeyHelp& key : group.keys) width = std::max(width, key.keys.size());
    }
  }
  // The longest names of the reader's own keys have 19 characters, so without wider extra keys the
  // actions start after 4 + 19 + 2 = 25 columns and have 55 to fill.
  const std::string continuation(kHelpIndent + width + 2, ' ');
  std::string text = "Keys:\n" + Wrapped(kLabelsNote, "  ", "  ", kHelpColumns);
  for (const auto groups : {ReaderKeys(), extra}) {
    for (const KeyHelpGroup& group : groups) {
      text += "  " + std::string(group.name) + "\n";
      for (const KeyHelp& key : group.keys) {
        std::string first = std::string(kHelpIndent, ' ') + std::string(key.keys);
        // This pads and never cuts, as the column lies two beyond the widest name.
        first.resize(continuation.size(), ' ');
        text += Wrapped(key.action, first, continuation, kHelpColumns);
      }
    }
  }
  return text;
}

std::string KeysForMarkdown() {
  std::string text = std::string(kLabelsNote) + "\n";
  for (const KeyHelpGroup& group : ReaderKeys()) {
    // Without the blank line Markdown would run the group's name into the text before it.
    if (!text.empty()) text += "\n";
    text += "**" + std::string(group.name) + "**\n\n";
    for (const KeyHelp& key : group.keys) {
      text += "- " + std::string(key.keys) + ": " + std::string(key.action) + "\n";
    }
  }
  return text;
}

std::string KeysForManPage() {
  std::string text = ForTroff(kLabelsNote) + "\n";
  for (const KeyHelpGroup& group : ReaderKeys()) {
    text += ".SS " + ForTroff(group.name) + "\n";
    for (const KeyHelp& key : group.keys) {
      // .TP takes the next line as the paragraph's tag, so the .B line must follow it directly.
      // Requests count only at the start of a line, so each piece ends with a line break.
      text += ".TP\n.B " + ForTroff(key.keys) + "\n" + ForTroff(AsSentence(key.action)) + "\n";
    }
  }
  return text;
}

}  // namespace kvt8::kit
