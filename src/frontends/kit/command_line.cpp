/*
 * Reads the arguments into a CommandLine and writes the usage, help and version texts, with parser
 * and texts drawing on one merged option table. The parser walks the arguments once and stops at
 * the first one it cannot use, returning a fresh failure in place of what it had gathered. Flags
 * that choose an action are only noted on the way; the action is settled after the last argument.
 * Common options end in the action or the magazine folder, a front end's own in the options map.
 */
#include "frontends/kit/command_line.h"

#include <algorithm>
#include <array>

namespace kvt8::kit {
namespace {

constexpr std::string_view kHelp = "help";
constexpr std::string_view kVersion = "version";
constexpr std::string_view kWhere = "where";
constexpr std::string_view kMagazine = "magazine";

constexpr std::array<OptionSpec, 4> kCommonOptions = {{
    {kHelp, "", "show this help and exit"},
    {kVersion, "", "show the version and exit"},
    {kWhere, "", "show the folder the articles are read from and exit"},
    {kMagazine, "DIR", "read the articles from DIR"},
}};

// Every option a front end knows, common ones first.
std::vector<OptionSpec> AllOptions(std::span<const OptionSpec> front_end_options) {
  // The specs are copied but their string_views are not deep copies, so the front end's texts must
  // outlive this vector.
  std::vector<OptionSpec> all(kCommonOptions.begin(), kCommonOptions.end());
  all.insert(all.end(), front_end_options.begin(), front_end_options.end());
  return all;
}

// The pointer leads into the vector that was searched and is valid only as long as that vector.
struct Lookup {
  const OptionSpec* spec = nullptr;
  bool ambiguous = false;
};

// An exact name, else the one option whose name starts with `name`.
Lookup FindOption(const std::vector<OptionSpec>& all, std::string_view name) {
  Lookup found;
  // Exact names go first, so an option whose name begins a longer one can still be given.
  for (const OptionSpec& spec : all) {
    if (spec.name == name) return {&spec, false};
  }
  for (const OptionSpec& spec : all) {
    // An empty name, as in "--=x", is a prefix of everything and must match nothing. "--ver" finds
    // version; with a front-end option "window", "--w" would fit where too and be ambiguous.
    if (!name.empty() && spec.name.starts_with(name)) {
      if (found.spec != nullptr) found.ambiguous = true;
      found.spec = &spec;
    }
  }
  return found;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text).append("'");
  return quoted;
}

CommandLine Failure(std::string error) {
  CommandLine failed;
  failed.action = LaunchAction::kUsageError;
  failed.error = std::move(error);
  return failed;
}

}  // namespace

// The view points into the map's own string, so it must not outlive this CommandLine. A flag that
// was given yields an empty view, not nullopt.
std::optional<std::string_view> CommandLine::Value(std::string_view name) const {
  const auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             std::span<const OptionSpec> front_end_options) {
  const std::vector<OptionSpec> all = AllOptions(front_end_options);
  CommandLine line;
  bool help = false;
  bool version = false;
  bool where = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      if (i + 1 < arguments.size())
        return Failure("unexpected argument " + Quoted(arguments[i + 1]));
      break;
    }
    if (!argument.starts_with("--")) {
      // A lone "-" falls through and is reported as an unexpected argument, not as an option.
      if (argument.starts_with("-") && argument.size() > 1) {
        return Failure("unknown option " + Quoted(argument));
      }
      return Failure("unexpected argument " + Quoted(argument));
    }
    const std::string_view body = argument.substr(2);
    // Only the first "=" splits: "--magazine=a=b" has the value "a=b". Without one, equals is npos
    // and the name is the whole body.
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const Lookup found = FindOption(all, name);
    // This test comes first because an ambiguous lookup also carries a spec, the last one that
    // matched.
    if (found.ambiguous) return Failure("ambiguous option " + Quoted(argument));
    if (found.spec == nullptr) return Failure("unknown option " + Quoted("--" + std::string(name)));
    const OptionSpec& spec = *found.spec;
    // Messages give the full name even when a prefix was typed.
    const std::string shown = "--" + std::string(spec.name);

    std::string value;
    if (spec.value_name.empty()) {
      // The "=" itself is refused, so "--help=" fails too.
      if (equals != std::string_view::npos) return Failure("option " + shown + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = body.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like: "--magazine --help" names a folder
      // "--help".
      value = arguments[++i];
    } else {
      return Failure("option " + shown + " needs a value " + std::string(spec.value_name));
    }
    if (!spec.value_name.empty() && spec.check != nullptr && !spec.check(value)) {
      return Failure("invalid value " + Quoted(value) + " for " + shown);
    }

    // Compares the resolved name, so a prefix acts like the full option.
    if (spec.name == kHelp)
      help = true;
    else if (spec.name == kVersion)
      version = true;
    else if (spec.name == kWhere)
      where = true;
    else if (spec.name == kMagazine)
      line.magazine = value;
    else
      line.options[std::string(spec.name)] = value;
  }
  if (help)
    line.action = LaunchAction::kHelp;
  else if (version)
    line.action = LaunchAction::kVersion;
  else if (where)
    line.action = LaunchAction::kWhere;
  return line;
}

CommandLine ParseCommandLine(int argc, const char* const* argv,
                             std::span<const OptionSpec> front_end_options) {
  std::vector<std::string_view> arguments;
  // The views borrow argv's strings; the result holds copies of the values.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return ParseCommandLine(arguments, front_end_options);
}

std::string UsageLine(std::string_view program, std::span<const OptionSpec> front_end_options) {
  std::string line = "usage: " + std::string(program);
  for (const OptionSpec& spec : AllOptions(front_end_options)) {
    // WrappedUsage in launch.cpp breaks the line at " [", so that opening must stay.
    line.append(" [--").append(spec.name);
    if (!spec.value_name.empty()) line.append(" ").append(spec.value_name);
    line += "]";
  }
  return line;
}

std::string UsageError(std::string_view program, std::span<const OptionSpec> front_end_options,
                       std::string_view error) {
  return std::string(program) + ": " + std::string(error) + "; " +
         UsageLine(program, front_end_options);
}

std::string OptionsHelp(std::span<const OptionSpec> front_end_options) {
  const std::vector<OptionSpec> all = AllOptions(front_end_options);
  std::vector<std::string> forms;
  std::size_t width = 0;
  for (const OptionSpec& spec : all) {
    std::string form = "  --";
    form.append(spec.name);
    if (!spec.value_name.empty()) form.append(" ").append(spec.value_name);
    // The column is known only once the longest form is, hence two passes.
    width = std::max(width, form.size());
    forms.push_back(std::move(form));
  }
  std::string text;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The padding is at least two spaces. With the common options alone the widest form, "
    // --magazine DIR", has 16 characters, so "  --help" with 8 gets 10 spaces.
    text +=
        forms[i] + std::string(width + 2 - forms[i].size(), ' ') + std::string(all[i].help) + "\n";
  }
  return text;
}

// The literals are joined at compile time, so KVT8_VERSION must be a string literal.
std::string VersionLine() { return "kvt8 " KVT8_VERSION; }

bool IsSmallPositiveNumber(std::string_view value) {
  // Four digits at most keep the sum far from overflow. Leading zeros count: "0001" passes,
  // "01000" does not.
  if (value.empty() || value.size() > 4) return false;
  int number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 1000;
}

}  // namespace kvt8::kit
