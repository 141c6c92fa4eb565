/*
 * Picks the folder the issue's articles are read from. The names to look for come from a walk of
 * the packed menu tree, and SearchForThisProcess gathers the candidate folders from the system.
 * FindMagazineFolder then tests the candidates against those names and stops at the first match. A
 * current directory or executable path that cannot be read becomes empty, which matches nothing,
 * so the search moves on.
 */
#include "frontends/kit/magazine_folder.h"

#include <algorithm>
#include <system_error>

#include "menu/menu_tree.h"

namespace kvt8::kit {
namespace {

namespace fs = std::filesystem;

void CollectFileNames(const menu::MenuTree& tree, menu::TreeRef list,
                      std::vector<std::string>& out) {
  for (menu::TreeRef item = list; tree.IsItem(item); item = tree.Next(item)) {
    const auto kind = static_cast<menu::MenuItemKind>(tree.Kind(item));
    // Descending here, before the next sibling, keeps the names in menu order.
    if (kind == menu::MenuItemKind::kSubmenu) CollectFileNames(tree, tree.Sublist(item), out);
    if (kind != menu::MenuItemKind::kArticle) continue;
    std::string name = tree.FileName(item);
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
}

}  // namespace

std::vector<std::string> ArticleFileNames(std::span<const std::uint8_t> menu_tree) {
  std::vector<std::string> names;
  CollectFileNames(menu::MenuTree(menu_tree), menu::kMainListRef, names);
  return names;
}

bool HoldsIssueFiles(const fs::path& folder, std::span<const std::string> file_names) {
  // An empty folder joined with a name is the bare name, which would be looked up in the current
  // directory.
  if (folder.empty()) return false;
  return std::any_of(file_names.begin(), file_names.end(), [&](const std::string& name) {
    // With an error code, a folder that cannot be searched counts as lacking the file instead of
    // throwing.
    std::error_code error;
    return fs::is_regular_file(folder / name, error);
  });
}

fs::path InstalledMagazineFolder(const fs::path& executable) {
  if (executable.empty()) return {};
  // For /usr/bin/reader this folds /usr/bin/../share/games/kvt8/magazine into
  // /usr/share/games/kvt8/magazine, on the text alone, so the folder need not exist.
  return (executable.parent_path() / kInstalledMagazineFromBinary).lexically_normal();
}

MagazineFolder FindMagazineFolder(const MagazineSearch& search,
                                  std::span<const std::string> file_names) {
  if (search.given) return {MagazineSource::kGiven, *search.given};
  if (HoldsIssueFiles(search.current_directory, file_names)) {
    return {MagazineSource::kCurrentDirectory, search.current_directory};
  }
  const fs::path installed = InstalledMagazineFolder(search.executable);
  if (HoldsIssueFiles(installed, file_names)) return {MagazineSource::kInstalled, installed};
  return {};
}

MagazineSearch SearchForThisProcess(std::optional<fs::path> given) {
  MagazineSearch search;
  std::error_code error;
  if (given) {
    // Made absolute now, so a later change of directory cannot alter its meaning; on an error the
    // path stays as given.
    search.given = fs::absolute(*given, error);
    if (error) search.given = std::move(given);
  }
  search.current_directory = fs::current_path(error);
  if (error) search.current_directory.clear();
  search.executable = fs::read_symlink("/proc/self/exe", error);
  if (error) search.executable.clear();
  return search;
}

std::string Describe(const MagazineFolder& folder) {
  switch (folder.source) {
    case MagazineSource::kGiven:
      return folder.path.string() + " (given with --magazine)";
    case MagazineSource::kCurrentDirectory:
      return folder.path.string() + " (the current directory)";
    case MagazineSource::kInstalled:
      return folder.path.string() + " (the installed folder)";
    case MagazineSource::kNone:
      break;
  }
  return "no folder with the issue's articles";
}

}  // namespace kvt8::kit
