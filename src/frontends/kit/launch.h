// What a front end's main does before the core starts, and what it does after:
// read the command line, answer --help, --version and --where, find the magazine
// folder and make it the folder the core opens the articles from; once the reader
// has ended (the credits are out), hand the display back, warn when no folder held
// the articles and end with the right exit status.
//
// Usage in a main:
//   const kvt8::kit::FrontEnd front_end{"kvt8", "...", kOptions, kOwnKeys};
//   const kvt8::kit::Launch launch = kvt8::kit::PrepareLaunch(front_end, argc, argv);
//   if (!launch.run) return launch.exit_code;
//   ... open the host (else return kvt8::kit::CannotStart(front_end, why)) ...
//   return kvt8::kit::RunOnHost(front_end, launch, std::move(host), [](MyHost& host) {
//     ... make the Pc and the sound card, return kvt8::kit::RunReader (run_reader.h) ...
//   });
//
// Runs on the main thread before any other thread starts (it sets DOS's current
// directory, platform/dos_files.h). The process's working directory is left as the
// user had it, so a path the user gives means what the user meant.
#pragma once

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "frontends/kit/command_line.h"
#include "frontends/kit/ended_by_signal.h"
#include "frontends/kit/exit_codes.h"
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
// magazine folder is found and made DOS's current directory, which the core opens
// the articles from, and run is true. A --magazine folder that cannot be entered
// is a usage error, with --where too.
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

// How the reader's run ended, for the end of main.
struct RunOutcome {
  int exit_code = kReaderEndedExit;  // the reader's own, from RunReader
  int signal_number = 0;             // not 0: a signal ended the reader
  int output_error = 0;              // the credits' write error (CreditsOutput::Error)
};

// The end of main, once the reader has ended and the display is handed back:
// WarnIfNoArticles, then the process ends as the run did. Ended by a signal, it
// raises the signal again with its default action, so the exit status shows it
// (the exit code is returned only if that does not end the process); else a
// failed credits write is OutputFailed's status; else the reader's exit code.
int EndOfRun(const FrontEnd& front_end, const Launch& launch, const RunOutcome& outcome);

// The same for a main that holds its host: the credits' error is taken from the
// host (`OutputError()`), then the host is destroyed, which hands the display back
// and ends the credits' line, before the warning is written.
template <typename FrontEndHost>
int EndOfRun(const FrontEnd& front_end, const Launch& launch, std::unique_ptr<FrontEndHost> host,
             RunOutcome outcome) {
  outcome.output_error = host->OutputError();
  host.reset();
  return EndOfRun(front_end, launch, outcome);
}

// A main from its open host on: `run(host)` runs the reader on the host (makes the
// Pc, the sound card and its output, and returns RunReader's exit code), then
// EndOfRun ends the process as the run ended. An EndedBySignal from the run ends it
// by that signal; any other std::exception destroys the host first (the display
// handed back, so the message lands on a sane screen) and is CannotStart's.
template <typename FrontEndHost, typename Run>
int RunOnHost(const FrontEnd& front_end, const Launch& launch, std::unique_ptr<FrontEndHost> host,
              Run run) {
  RunOutcome outcome;
  try {
    outcome.exit_code = run(*host);
  } catch (const EndedBySignal& ended) {
    outcome.signal_number = ended.signal_number;
  } catch (const std::exception& e) {
    host.reset();
    return CannotStart(front_end, e.what());
  }
  return EndOfRun(front_end, launch, std::move(host), outcome);
}

}  // namespace kvt8::kit
