// The reader's keys, written once: one table, told in the form each place needs:
// the "Keys:" part of --help, the keys section of README.md and the KEYS section
// of the manual page. Those two documents hold the generated text between markers,
// and a test checks that they still say what the table says.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kvt8::kit {

struct KeyHelp {
  std::string_view keys;    // "Up, Down"
  std::string_view action;  // "move the highlight bar; it wraps around": lower case,
                            // no full stop; the forms add what they need
};

struct KeyHelpGroup {
  std::string_view name;  // "Menus"
  std::span<const KeyHelp> keys;
};

// The reader's own keys, the same in every front end.
std::span<const KeyHelpGroup> ReaderKeys();

// Each form opens with a note on the names: keys are named by their labels in the
// user's layout.
// For --help: the note, each group's name, then one line per entry with the actions lined up
// in one column and wrapped to 80 columns; `extra` (a front end's own keys, such
// as the window's Alt-Enter) comes last. Every line ends with a line break.
std::string KeysForHelp(std::span<const KeyHelpGroup> extra = {});

// For README.md: the note, then per group a line in bold and a list of its keys.
std::string KeysForMarkdown();

// For the manual page: the note, then per group a .SS subsection and a .TP paragraph
// per entry.
std::string KeysForManPage();

// The markers around the generated text in README.md and in the manual page.
inline constexpr std::string_view kMarkdownKeysBegin =
    "<!-- The keys: written from src/frontends/kit/key_help.cpp, kept equal by its test -->\n";
inline constexpr std::string_view kMarkdownKeysEnd = "<!-- end of the keys -->\n";
inline constexpr std::string_view kManPageKeysBegin =
    ".\\\" The keys: written from src/frontends/kit/key_help.cpp, kept equal by its test\n";
inline constexpr std::string_view kManPageKeysEnd = ".\\\" end of the keys\n";

}  // namespace kvt8::kit
