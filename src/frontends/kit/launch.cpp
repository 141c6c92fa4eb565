#include "frontends/kit/launch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "data/shipped_data.h"
#include "frontends/kit/standard_descriptors.h"
#include "platform/dos_files.h"

namespace kvt8::kit {
namespace {

// "no folder with the issue's articles (not the current directory /x, not the
// installed folder /y)".
std::string NothingFound(const MagazineSearch& search) {
  // An empty path stands for a place that could not be determined.
  const auto shown = [](const std::filesystem::path& path) {
    return path.empty() ? std::string("unknown") : path.string();
  };
  return Describe({}) + " (not the current directory " + shown(search.current_directory) +
         ", not the installed folder " + shown(InstalledMagazineFolder(search.executable)) + ")";
}

void Print(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  // Flushed at once, so the text does not wait in the buffer while the program carries on.
  std::fflush(stream);
}

// The usage line as --help shows it: wrapped to a terminal's 80 columns between
// options, each further line lined up under the first option.
std::string WrappedUsage(const std::string& line) {
  constexpr std::size_t kColumns = 80;
  std::size_t end = line.find(" [");
  if (end == std::string::npos) return line + "\n";
  const std::string indent(end + 1, ' ');
  std::string text = line.substr(0, end);
  std::size_t column = text.size();
  while (end != std::string::npos) {
    const std::size_t next = line.find(" [", end + 1);
    const std::string option =
        line.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
    if (column + 1 + option.size() > kColumns) {
      text += "\n" + indent + option;
      column = indent.size() + option.size();
    } else {
      text += " " + option;
      column += 1 + option.size();
    }
    end = next;
  }
  return text + "\n";
}

}  // namespace

std::string HelpText(const FrontEnd& front_end, const std::filesystem::path& installed_folder) {
  std::string text = WrappedUsage(UsageLine(front_end.program, front_end.options));
  text += std::string(front_end.summary) + "\n\nOptions:\n";
  text += OptionsHelp(front_end.options);
  text.append("\n").append(KeysForHelp(front_end.own_keys));
  text +=
      "\nArticles are read from the folder given with --magazine; else from the current\n"
      "directory when it holds the issue's files; else from the installed folder\n";
  text += "  " +
          (installed_folder.empty() ? std::string(kInstalledMagazineFromBinary)
                                    : installed_folder.string()) +
          "\n";
  text += "--where shows which one is used.\n";
  text += "\nExit status: " + std::to_string(kReaderEndedExit) + " when the reader ends, " +
          std::to_string(kUsageExit) + " for a bad command line,\n" +
          std::to_string(kCannotStartExit) + " when it cannot start, " +
          std::to_string(kOutputFailedExit) + " when the credits cannot be written.\n";
  return text;
}

Launch PrepareLaunch(const FrontEnd& front_end, int argc, const char* const* argv) {
  OpenClosedStandardDescriptors();  // before anything of ours opens a file
  Launch launch;
  launch.command_line = ParseCommandLine(argc, argv, front_end.options);
  const CommandLine& line = launch.command_line;
  const auto fail = [&](std::string_view error) {
    Print(stderr, UsageError(front_end.program, front_end.options, error) + "\n");
    launch.exit_code = kUsageExit;
    return launch;
  };

  std::optional<std::filesystem::path> given;
  if (line.magazine) given = *line.magazine;
  launch.search = SearchForThisProcess(given);
  const MagazineSearch& search = launch.search;
  switch (line.action) {
    case LaunchAction::kUsageError:
      return fail(line.error);
    case LaunchAction::kHelp:
      Print(stdout, HelpText(front_end, InstalledMagazineFolder(search.executable)));
      return launch;
    case LaunchAction::kVersion:
      Print(stdout, VersionLine() + "\n");
      return launch;
    case LaunchAction::kWhere:
    case LaunchAction::kRun:
      break;
  }

  const std::vector<std::string> names = ArticleFileNames(data::Shipped().menu_tree);
  launch.folder = FindMagazineFolder(search, names);
  if (launch.folder.source == MagazineSource::kGiven) {
    // With an error code: a symlink loop, an overlong name or a folder that may not
    // be searched is a bad command line like any other, never an exception. The
    // folder's own "." is looked up, so the folder must be one that can be entered
    // (a file gives "Not a directory"), and --where says no more than a run finds.
    std::error_code error;
    const bool folder = std::filesystem::is_directory(launch.folder.path / ".", error);
    if (error) {
      return fail("cannot read the folder '" + launch.folder.path.string() +
                  "': " + error.message());
    }
    if (!folder) return fail("cannot read the folder '" + launch.folder.path.string() + "'");
  }
  // The core opens the articles by name from DOS's current directory; the
  // process's own working directory stays the user's, for every path the user
  // gives. --where enters the folder too, so that it agrees with a run.
  if (!launch.folder.path.empty() &&
      !platform::SetDosCurrentDirectory(launch.folder.path.c_str())) {
    if (launch.folder.source == MagazineSource::kGiven) {
      return fail("cannot enter the folder '" + launch.folder.path.string() +
                  "': " + std::strerror(errno));
    }
    launch.folder = {};
  }
  launch.holds_articles = HoldsIssueFiles(launch.folder.path, names);
  if (line.action == LaunchAction::kWhere) {
    const bool none = launch.folder.source == MagazineSource::kNone;
    Print(stdout, (none ? NothingFound(search) : Describe(launch.folder)) + "\n");
    return launch;
  }
  launch.run = true;
  return launch;
}

int CannotStart(const FrontEnd& front_end, std::string_view why) {
  Print(stderr, std::string(front_end.program) + ": " + std::string(why) + "\n");
  return kCannotStartExit;
}

int OutputFailed(const FrontEnd& front_end, int error_number) {
  Print(stderr, std::string(front_end.program) + ": cannot write the credits to standard output: " +
                    std::strerror(error_number) + "\n");
  return kOutputFailedExit;
}

void WarnIfNoArticles(const FrontEnd& front_end, const Launch& launch) {
  // When run is false, PrepareLaunch has already printed its answer or error, so a warning would
  // only add noise.
  if (!launch.run || launch.holds_articles) return;
  std::string warning = std::string(front_end.program) + ": warning: ";
  // A folder given by the user is named by itself; otherwise the message lists the places searched
  // and suggests the option.
  if (launch.folder.source == MagazineSource::kGiven) {
    warning += launch.folder.path.string() + " holds none of the issue's articles";
  } else {
    warning += NothingFound(launch.search) + "; try --magazine DIR";
  }
  Print(stderr, warning + "\n");
}

int EndOfRun(const FrontEnd& front_end, const Launch& launch, const RunOutcome& outcome) {
  WarnIfNoArticles(front_end, launch);
  if (outcome.signal_number != 0) {
    std::signal(outcome.signal_number, SIG_DFL);
    std::raise(outcome.signal_number);
    return outcome.exit_code;
  }
  if (outcome.output_error != 0) return OutputFailed(front_end, outcome.output_error);
  return outcome.exit_code;
}

}  // namespace kvt8::kit
