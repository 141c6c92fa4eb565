// Taps on the menus: the open boxes read back from the real program's screens, and
// the keys a tap presses, for every kind of place a finger can land.
#include "frontends/web/model/menu_taps.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "support/program_script.h"

namespace kvt8::web {
namespace {

using Keys = std::vector<std::string_view>;
using platform::scan::kDown;
using platform::scan::kEnter;
using platform::scan::kUp;

// The shipped boxes: the main menu, two of its submenus and the exit chain.
constexpr OpenMenu Main(int selected) { return {0, 0, 26, 9, 7, selected}; }
constexpr OpenMenu GeneralArticles{1, 29, 25, 6, 4, 0};
constexpr OpenMenu ExitToDos{1, 29, 17, 3, 1, 0};
constexpr OpenMenu ReallyExit{2, 49, 11, 3, 1, 0};
constexpr OpenMenu ExitBang{3, 63, 17, 3, 1, 0};

struct Script {
  std::vector<std::uint8_t> keys;  // grey ones: each key pressed and released
  std::vector<OpenMenu> open;
};

TEST(FindOpenMenus, ReadsTheBoxesAndBarsOffTheProgramsScreen) {
  const Script scripts[] = {
      {{}, {Main(0)}},
      {{kDown, kDown}, {Main(2)}},
      {{kDown, kDown, kEnter}, {Main(2), GeneralArticles}},
      {{kDown, kDown, kEnter, kUp}, {Main(2), {1, 29, 25, 6, 4, 3}}},
      {{kUp, kEnter}, {Main(6), ExitToDos}},
      {{kUp, kEnter, kEnter, kEnter}, {Main(6), ExitToDos, ReallyExit, ExitBang}},
  };
  for (const Script& script : scripts) {
    kvt8::testing::HeadlessHost host;
    platform::Pc pc(host);
    music::NoSoundCard no_card;
    frame::Program program(pc, data::Shipped(), no_card);
    for (const std::uint8_t key : script.keys) host.QueueKeyPress(key, key != kEnter);
    bool started = false;
    ASSERT_FALSE(kvt8::testing::RunScripted(program, started));
    EXPECT_EQ(FindOpenMenus(menu::MenuTree(data::Shipped().menu_tree), host.Shown()), script.open)
        << script.keys.size() << " keys";
  }
}

TEST(FindOpenMenus, NoMenusOnAnArticleOrTheLogoAlone) {
  const menu::MenuTree tree(data::Shipped().menu_tree);
  screen::TextScreen screen;
  const auto show = [&screen](screen::ScreenImageView image) {
    std::copy(image.begin(), image.end(), screen.bytes.begin());
  };
  show(data::Shipped().viewer_frame_image);
  EXPECT_TRUE(FindOpenMenus(tree, screen).empty());
  show(data::Shipped().main_screen_image);
  EXPECT_TRUE(FindOpenMenus(tree, screen).empty());
  // A box without its bar is no menu in use either.
  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  music::NoSoundCard no_card;
  frame::Program program(pc, data::Shipped(), no_card);
  bool started = false;
  ASSERT_FALSE(kvt8::testing::RunScripted(program, started));
  screen = host.Shown();
  for (int column = 2; column < 24; ++column) screen[screen::OffsetOf(1, column) + 1u] = 0x3B;
  EXPECT_TRUE(FindOpenMenus(tree, screen).empty());
}

TEST(KeysForTap, EachPlaceAFingerLands) {
  const std::vector<OpenMenu> main_only{Main(0)};
  const std::vector<OpenMenu> section{Main(2), GeneralArticles};
  const std::vector<OpenMenu> chain{Main(6), ExitToDos, ReallyExit, ExitBang};
  struct Case {
    const std::vector<OpenMenu>* open;
    int row, column;
    Keys keys;
  };
  const Case cases[] = {
      // On the main menu alone: to the item and open it, the shorter way round.
      {&main_only, 1, 5, {"Enter"}},
      {&main_only, 3, 5, {"ArrowDown", "ArrowDown", "Enter"}},
      {&main_only, 7, 20, {"ArrowUp", "Enter"}},
      {&main_only, 4, 25, {"ArrowDown", "ArrowDown", "ArrowDown", "Enter"}},
      {&main_only, 5, 0, {"ArrowUp", "ArrowUp", "ArrowUp", "Enter"}},
      // The frame's top and bottom rows stand for the nearest item.
      {&main_only, 0, 10, {"Enter"}},
      {&main_only, 8, 10, {"ArrowUp", "Enter"}},
      // Outside every box with no submenu open: nothing to close.
      {&main_only, 12, 40, {}},
      {&main_only, 0, 26, {}},
      // A section open.
      {&section, 4, 35, {"ArrowDown", "ArrowDown", "Enter"}},
      {&section, 20, 70, {"Escape"}},
      {&section, 2, 5, {"Escape", "ArrowUp", "Enter"}},
      {&section, 3, 5, {}},  // the item whose submenu is open already
      // The exit chain, three boxes deep.
      {&chain, 4, 70, {"Enter"}},
      {&chain, 3, 53, {}},  // "EXIT!", whose box is open
      {&chain, 2, 35, {"Escape"}},
      {&chain, 7, 5, {"Escape", "Escape"}},
      {&chain, 1, 5, {"Escape", "Escape", "Escape", "ArrowDown", "Enter"}},
      {&chain, 24, 79, {"Escape"}},
      {&chain, -1, -1, {"Escape"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysForTap(*c.open, c.row, c.column), c.keys)
        << c.open->size() << " open, cell " << c.row << "," << c.column;
  }
  EXPECT_EQ(KeysForTap({}, 1, 5), Keys{});
}

}  // namespace
}  // namespace kvt8::web
