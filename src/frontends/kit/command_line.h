// The command line of both front ends, read the GNU way: long options only,
// "--name=value" or "--name value", an unambiguous prefix of a name stands for it,
// and "--" ends the options. The reader takes no operands, so any argument that is
// not an option (including everything after "--") is a usage error.
//
// Every front end has the common options (--help, --version, --where, --magazine
// DIR); it adds its own through a table of OptionSpec that it keeps for the whole
// run (the parser and the help text only refer to it).
//
// Pure functions: nothing here prints, exits or looks at the file system.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/kit/exit_codes.h"

namespace kvt8::kit {

// Tells whether an option's value is acceptable; nullptr accepts every value.
using ValueCheck = bool (*)(std::string_view value);

struct OptionSpec {
  std::string_view name;        // without the leading "--"
  std::string_view value_name;  // as the help shows it ("N", "DIR"); empty for a flag
  std::string_view help;        // one line for --help
  ValueCheck check = nullptr;   // only for options that take a value
};

enum class LaunchAction {
  kRun,         // start the reader
  kHelp,        // --help: print HelpText and exit 0
  kVersion,     // --version: print VersionLine and exit 0
  kWhere,       // --where: print the magazine folder chosen and exit 0
  kUsageError,  // print UsageError's line on standard error and exit kUsageExit
};

struct CommandLine {
  LaunchAction action = LaunchAction::kRun;
  // --magazine DIR, when given.
  std::optional<std::string> magazine;
  // The front end's own options that were given, by name; a flag maps to "". When
  // an option is given twice, the last value counts.
  std::map<std::string, std::string, std::less<>> options;
  // Why the command line cannot be used (kUsageError only), e.g. "unknown option '--x'".
  std::string error;

  bool Has(std::string_view name) const { return options.find(name) != options.end(); }
  // The value of a front-end option, if it was given.
  std::optional<std::string_view> Value(std::string_view name) const;
};

// Reads the arguments after the program name. --help and --version win over
// everything else that is valid on the line; a usage error wins over them.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             std::span<const OptionSpec> front_end_options);
// The same, from main's arguments (argv[0] is skipped).
CommandLine ParseCommandLine(int argc, const char* const* argv,
                             std::span<const OptionSpec> front_end_options);

// "usage: kvt8 [--help] [--version] [--where] [--magazine DIR] [--utf8]".
std::string UsageLine(std::string_view program, std::span<const OptionSpec> front_end_options);
// The one line a usage error prints: "kvt8: <error>; <usage line>" (no line break).
std::string UsageError(std::string_view program, std::span<const OptionSpec> front_end_options,
                       std::string_view error);
// The options part of --help: one line per option, common ones first, the help
// texts lined up in one column; every line ends with a line break.
std::string OptionsHelp(std::span<const OptionSpec> front_end_options);
// "kvt8 <version>", the version of the whole project (no line break).
std::string VersionLine();

// A check for values such as a scale: a decimal whole number from 1 to 1000.
bool IsSmallPositiveNumber(std::string_view value);

}  // namespace kvt8::kit
