// What a front end's main does before the core starts, and the one thing it does
// after: read the command line, answer --help, --version and --where, find the
// magazine folder and change into it; once the reader has ended (the credits are
// out), warn when no folder held the articles.
//
// Usage in a main:
//   const kvt8::kit::FrontEnd front_end{"kvt8", "...", kOptions, kOwnKeys};
//   const kvt8::kit::Launch launch = kvt8::kit::PrepareLaunch(front_end, argc, argv);
//   if (!launch.run) return launch.exit_code;
//   ... open the host (else return kvt8::kit::CannotStart(front_end, why)) ...
//   ... make the Pc and the sound card, kvt8::kit::RunReader (run_reader.h) ...
//   ... hand the display back ...
//   kvt8::kit::WarnIfNoArticles(front_end, launch);
//
// Runs on the main thread before any other thread starts (it changes the current
// directory of the process).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frontends/kit/command_line.h"
#include "frontends/kit/key_help.h"
#include "frontends/kit/magazine_folder.h"

namespace kvt8::kit {

struct FrontEnd {
  std::string_view program;                // "kvt8", "kvt8-window": used in messages
  std::string_view summary;                // one line for --help: what this program is
  std::span<const OptionSpec> options;     // the front end's own options
  std::span<const KeyHelpGroup> own_keys;  // its keys beside the reader's, for --help
};

struct Launch {
  bool run = false;  // false: exit at once with exit_code
  int exit_code = 0;
  CommandLine command_line;
  MagazineFolder folder;
  // Whether the folder chosen holds any of the articles.
  bool holds_articles = false;
  // Where the search looked, for the messages when it found nothing.
  MagazineSearch search;
};

// First opens any of standard input, output and error that is closed onto
// /dev/null (standard_descriptors.h), so call it before anything opens a file.
// Then parses argv and acts on it. --help and --version print to standard output, a
// usage error prints one line to standard error; then run is false. Otherwise the
// magazine folder is found and made the current directory, and run is true. A
// --magazine folder that cannot be entered is a usage error.
Launch PrepareLaunch(const FrontEnd& front_end, int argc, const char* const* argv);

// The full --help text: usage, options, keys, where the articles are looked for.
std::string HelpText(const FrontEnd& front_end, const std::filesystem::path& installed_folder);

// The reader cannot start or carry on: "<program>: <why>" on standard error.
// Returns the exit code for it, kCannotStartExit.
int CannotStart(const FrontEnd& front_end, std::string_view why);

// The credits could not be written (`error_number` is the write's errno): one
// line on standard error. Returns the exit code for it, kOutputFailedExit.
int OutputFailed(const FrontEnd& front_end, int error_number);

// One line on standard error when the chosen folder holds none of the articles.
void WarnIfNoArticles(const FrontEnd& front_end, const Launch& launch);

}  // namespace kvt8::kit
