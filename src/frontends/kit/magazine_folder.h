// Where the reader finds the issue's article files. The core opens them by name in
// DOS's current directory, so a front end picks the folder before the core starts
// and makes it that (platform/dos_files.h). Both front ends search the same way:
//
//   1. the folder given with --magazine DIR;
//   2. else the current directory, when it holds the issue's files;
//   3. else the installed folder, ../share/games/kvt8/magazine from the folder of the
//      executable itself, so a relocated install finds its own articles;
//   4. else none: the reader starts all the same, with every article missing.
//
// A folder holds the issue's files when at least one article file that the menu
// tree names is a regular file in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kvt8::kit {

// The folder of the articles relative to the folder of an installed executable.
inline constexpr const char* kInstalledMagazineFromBinary = "../share/games/kvt8/magazine";

// Every article file name in a packed menu tree, in menu order, each once.
std::vector<std::string> ArticleFileNames(std::span<const std::uint8_t> menu_tree);

bool HoldsIssueFiles(const std::filesystem::path& folder, std::span<const std::string> file_names);

enum class MagazineSource { kGiven, kCurrentDirectory, kInstalled, kNone };

struct MagazineSearch {
  std::optional<std::filesystem::path> given;  // --magazine DIR
  std::filesystem::path current_directory;     // empty when it cannot be read
  std::filesystem::path executable;            // the running program; empty when unknown
};

struct MagazineFolder {
  MagazineSource source = MagazineSource::kNone;
  // The folder the articles are read from; empty for kNone.
  std::filesystem::path path;
};

// The installed folder for `executable` (empty when the executable is unknown).
std::filesystem::path InstalledMagazineFolder(const std::filesystem::path& executable);

// Runs the search above. A given folder is taken as it is, whether it holds the
// files or not: the user asked for it.
MagazineFolder FindMagazineFolder(const MagazineSearch& search,
                                  std::span<const std::string> file_names);

// The search for this process: the current directory and /proc/self/exe.
MagazineSearch SearchForThisProcess(std::optional<std::filesystem::path> given);

// How --where and the warning name a result, e.g.
// "/usr/share/games/kvt8/magazine (the installed folder)".
std::string Describe(const MagazineFolder& folder);

}  // namespace kvt8::kit
