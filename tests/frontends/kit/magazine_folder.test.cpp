/*
 * Checks where the articles are looked for: the names taken from the menu tree, the test whether a
 * folder holds the issue, the installed folder worked out from the executable's path, and the
 * search that joins them. The tests that need real files build them in a ScratchTree, so the
 * outcome does not depend on what is installed on the machine.
 */
#include "frontends/kit/magazine_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "data/shipped_data.h"

namespace kvt8::kit {
namespace {

namespace fs = std::filesystem;

// A scratch folder tree, removed again at the end of the test.
class ScratchTree {
 public:
  ScratchTree() {
    // mkdtemp writes the folder's final name over the X's, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "kvt8-launch-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~ScratchTree() {
    // The overload with an error code reports failure without throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& Root() const { return root_; }
  // Makes the folder with its missing parents, and returns its full path.
  fs::path Folder(const std::string& relative) const {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  // The content is the same for articles, programs and unrelated files, since it is the name that
  // decides here.
  void File(const std::string& relative) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "\r\n\r\nArticle : x\r\nWriter : y\r\n";
  }

 private:
  fs::path root_;
};

const std::vector<std::string> kNames = {"first.001", "notes.nfo"};

TEST(MagazineFolder, TheMenuTreeNamesEveryShippedArticleOnce) {
  const std::vector<std::string> names = ArticleFileNames(data::Shipped().menu_tree);
  EXPECT_EQ(names.size(), 31u);
  // The first and last of the numbered files are looked up; the count above also catches a name
  // listed twice.
  for (const char* name : {"kvt#8.nfo", "kvt#8.hlp", "quorvel.001", "quorvel.029"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

TEST(MagazineFolder, HoldsTheIssueWhenAnyNamedArticleIsAFileThere) {
  ScratchTree tree;
  tree.File("one/notes.nfo");
  tree.File("other/unrelated.txt");
  tree.Folder("dir/first.001");  // a folder by an article's name is no article
  EXPECT_TRUE(HoldsIssueFiles(tree.Root() / "one", kNames));
  EXPECT_FALSE(HoldsIssueFiles(tree.Root() / "other", kNames));
  EXPECT_FALSE(HoldsIssueFiles(tree.Root() / "dir", kNames));
  EXPECT_FALSE(HoldsIssueFiles(tree.Root() / "absent", kNames));
  // An empty path joined with a name is a relative path, which would search the current directory,
  // so it has to be refused.
  EXPECT_FALSE(HoldsIssueFiles("", kNames));
}

TEST(MagazineFolder, InstalledFolderIsBesideTheExecutablesPrefix) {
  // The prefix is two steps above the executable: /usr/games/kvt8 gives /usr, and
  // share/games/kvt8/magazine is added. The program's own name plays no part, as kvt8-window below
  // gets the same folder name.
  EXPECT_EQ(InstalledMagazineFolder("/usr/games/kvt8"), fs::path("/usr/share/games/kvt8/magazine"));
  EXPECT_EQ(InstalledMagazineFolder("/opt/k/games/kvt8-window"),
            fs::path("/opt/k/share/games/kvt8/magazine"));
  EXPECT_EQ(InstalledMagazineFolder(""), fs::path());
}

TEST(MagazineFolder, SearchOrderGivenThenCurrentDirectoryThenInstalled) {
  ScratchTree tree;
  tree.File("issue/first.001");                             // a folder that holds the issue
  tree.Folder("empty");                                     // one that does not
  tree.File("prefix/games/kvt8");                           // an installed program ...
  tree.File("prefix/share/games/kvt8/magazine/notes.nfo");  // ... with its articles
  tree.File("bare/games/kvt8");                             // one installed without them
  const fs::path issue = tree.Root() / "issue";
  const fs::path empty = tree.Root() / "empty";
  const fs::path installed_exe = tree.Root() / "prefix/games/kvt8";
  const fs::path bare_exe = tree.Root() / "bare/games/kvt8";
  const fs::path installed = tree.Root() / "prefix/share/games/kvt8/magazine";

  struct Case {
    const char* what;
    // In the order folder given, current directory, path of the executable; an empty path means
    // not given or not known.
    MagazineSearch search;
    MagazineFolder expected;
  };
  // A folder given is taken as it is, even empty or missing. The other two count only if they hold
  // a named article, so an empty current directory leads on to the installed folder, and an
  // installed folder without articles to kNone.
  const Case cases[] = {
      {"given wins over a current directory with files",
       {empty, issue, installed_exe},
       {MagazineSource::kGiven, empty}},
      {"given even when it does not exist",
       {tree.Root() / "nowhere", issue, installed_exe},
       {MagazineSource::kGiven, tree.Root() / "nowhere"}},
      {"current directory with files",
       {{}, issue, installed_exe},
       {MagazineSource::kCurrentDirectory, issue}},
      {"installed folder", {{}, empty, installed_exe}, {MagazineSource::kInstalled, installed}},
      {"installed folder, current directory unknown",
       {{}, "", installed_exe},
       {MagazineSource::kInstalled, installed}},
      {"none: installed without articles", {{}, empty, bare_exe}, {MagazineSource::kNone, ""}},
      {"none: executable unknown", {{}, empty, ""}, {MagazineSource::kNone, ""}},
  };
  for (const Case& c : cases) {
    const MagazineFolder found = FindMagazineFolder(c.search, kNames);
    EXPECT_EQ(found.source, c.expected.source) << c.what;
    // Normalised on both sides, so that two spellings of one path compare equal.
    EXPECT_EQ(found.path.lexically_normal(), c.expected.path.lexically_normal()) << c.what;
  }
}

TEST(MagazineFolder, DescribeSaysWhichFolderAndWhy) {
  EXPECT_EQ(Describe({MagazineSource::kInstalled, "/usr/share/games/kvt8/magazine"}),
            "/usr/share/games/kvt8/magazine (the installed folder)");
  EXPECT_EQ(Describe({MagazineSource::kCurrentDirectory, "/home/r/kvt8"}),
            "/home/r/kvt8 (the current directory)");
  EXPECT_EQ(Describe({MagazineSource::kGiven, "/srv/k"}), "/srv/k (given with --magazine)");
  // A MagazineFolder by default stands for no folder found.
  EXPECT_EQ(Describe({}), "no folder with the issue's articles");
}

}  // namespace
}  // namespace kvt8::kit
