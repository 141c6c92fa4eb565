// The layers of src/ and what each may include, as docs/CONTRIBUTING.md tells them:
// every project include of every source file is checked against that table, so an
// arrow that runs the wrong way (the ground floor reaching up, the core learning of
// a front end, one front end borrowing from another) fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kvt8 {
namespace {

namespace fs = std::filesystem;

// The core's folders and the folders each may include from.
const std::map<std::string, std::set<std::string>> kCoreLayers = {
    {"screen", {"screen"}},
    {"platform", {"platform", "screen"}},
    {"data", {"data", "screen"}},
    {"menu", {"menu", "screen"}},
    {"music", {"music", "platform"}},
    // The viewer implements the program's ArticleViewer (frame/program.h).
    {"viewer", {"viewer", "platform", "screen", "data", "frame"}},
    {"frame", {"frame", "data", "menu", "music", "platform", "screen"}},
};

// What every front end may share: the kit and the libraries for one kind of device.
const std::set<std::string> kSharedFrontEndFolders = {"kit", "sound", "vga"};

// Why `include` (a project path such as "platform/pc.h") may not be included from a
// file in `folder` ("menu", "frontends/window"), or "" when it may.
std::string Fault(const std::string& folder, const std::string& include) {
  const std::string top = include.substr(0, include.find('/'));
  const bool into_front_ends = top == "frontends";
  const std::string front_end =
      into_front_ends ? include.substr(10, include.find('/', 10) - 10) : std::string();
  if (!folder.starts_with("frontends/")) {
    if (into_front_ends) return "the core includes a front end";
    const auto allowed = kCoreLayers.find(folder);
    if (allowed == kCoreLayers.end()) return "a folder the table does not know";
    return allowed->second.contains(top) ? "" : "a layer the table does not allow";
  }
  if (!into_front_ends) return "";  // front ends build on the whole core
  const std::string self = folder.substr(10);
  if (front_end == self) return "";
  if (kSharedFrontEndFolders.contains(self)) return "a shared library includes a front end";
  return kSharedFrontEndFolders.contains(front_end) ? "" : "one front end includes another";
}

// The path of a line `#include "folder/..."`, if the line is one (spaces allowed
// around the `#`); std::regex would do it too, but GCC 12 warns inside it under the
// sanitizers' optimisation.
std::optional<std::string> QuotedInclude(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
  const std::size_t quote = line.find_first_not_of(" \t", at + 7);
  if (quote == at + 7 || quote == std::string::npos || line[quote] != '"') return std::nullopt;
  const std::size_t end = line.find('"', quote + 1);
  if (end == std::string::npos) return std::nullopt;
  const std::string path = line.substr(quote + 1, end - quote - 1);
  const std::size_t slash = path.find('/');
  if (slash == 0 || slash == std::string::npos || slash + 1 == path.size()) return std::nullopt;
  for (std::size_t i = 0; i < slash; ++i) {
    if ((path[i] < 'a' || path[i] > 'z') && path[i] != '_') return std::nullopt;
  }
  return path;
}

TEST(Layers, EveryIncludeOfTheSourcesFollowsTheTable) {
  const fs::path src = fs::path(KVT8_SOURCE_DIR) / "src";
  std::vector<std::string> faults;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string relative = fs::relative(entry.path(), src).generic_string();
    const std::size_t first = relative.find('/');
    if (first == std::string::npos) continue;
    std::string folder = relative.substr(0, first);
    if (folder == "frontends") folder = relative.substr(0, relative.find('/', first + 1));
    ++files;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const std::optional<std::string> include = QuotedInclude(line);
      if (!include) continue;
      const std::string fault = Fault(folder, *include);
      if (!fault.empty()) faults.push_back(relative + ": " + *include + ": " + fault);
    }
  }
  EXPECT_GT(files, 100) << "the sources were not found under " << src;
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

TEST(Layers, TheTableCatchesArrowsThatRunTheWrongWay) {
  const struct {
    const char* folder;
    const char* include;
    bool allowed;
  } cases[] = {
      {"screen", "screen/text_screen.h", true},
      {"screen", "platform/pc.h", false},
      {"menu", "platform/pc.h", false},
      {"frame", "viewer/viewer.h", false},
      {"viewer", "frame/program.h", true},
      {"music", "frontends/sound/sdl_audio_output.h", false},
      {"frontends/window", "frontends/kit/launch.h", true},
      {"frontends/window", "frontends/terminal/terminal_host.h", false},
      {"frontends/kit", "frontends/terminal/terminal_host.h", false},
      {"frontends/web", "frontends/web/model/page_text.h", true},
      {"frontends/terminal", "platform/pc.h", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fault(c.folder, c.include).empty(), c.allowed) << c.folder << " -> " << c.include;
  }
}

}  // namespace
}  // namespace kvt8
